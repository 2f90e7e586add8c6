/*
 * Keeps the error trace and the nesting check shared by the JSON reader and writer.
 */
#include "cloud/db_json_base.h"

namespace cloud {

const char* const DBJSONErrorDomain = "org.corvalane.cloud.DBJSON.ErrorDomain";

void DBJsonBase::addErrorWithCode(int code, std::string description) {
  errorTrace_.push_back(DBJsonError{code, std::move(description)});
}

std::string DBJsonBase::errorTraceDescription() const {
  std::string text = "(";
  for (size_t i = 0; i < errorTrace_.size(); ++i) {
    if (i > 0)
      text += ", ";
    text += std::string("Error Domain=") + DBJSONErrorDomain +
            " Code=" + std::to_string(errorTrace_[i].code) + " \"" + errorTrace_[i].message + "\"";
  }
  return text + ")";
}

bool DBJsonBase::enter_container() {
  ++depth_;
  // Zero, or a value above the ceiling, falls back to 1024: maxDepth 2000 gives 1024, while 512
  // stays 512.
  const unsigned limit = maxDepth_ == 0 || maxDepth_ > kDepthCeiling ? kDepthCeiling : maxDepth_;
  // The depth is raised before the check, so with a limit of 2 the input "[[[]]]" fails at its
  // third bracket.
  if (depth_ > limit) {
    addErrorWithCode(kDBJsonErrorDepth, "Nested too deep");
    return false;
  }
  return true;
}

}  // namespace cloud
