#ifndef TESTS_CORVALANE_DOCUMENT_TEST_DOCUMENT_H_
#define TESTS_CORVALANE_DOCUMENT_TEST_DOCUMENT_H_

#include <string>
#include <vector>

#include "corvalane/document/document.h"

// A small document kind for tests: every shared record, one covered string
// and one uncovered list of reals. Its checksum is a salted digest of type,
// version, build, commit, label and the children's checksums.
class TestDocument : public Document {
 public:
  TestDocument() : Document(kWorkloadDocument) {}

  static Document* make() { return new TestDocument; }

  std::string checksum() const override;
  const NodeElement* elements() const override;

  std::string label;            // covered
  std::vector<double> samples;  // not covered

 protected:
  ~TestDocument() override = default;

 private:
  static const NodeElement s_elements[];
};

// Stands TestDocument in for some kind numbers while it lives.
class ScopedTestKinds {
 public:
  explicit ScopedTestKinds(std::vector<DocumentType> types) : types_(std::move(types)) {
    for (DocumentType type : types_)
      document_internal::set_document_factory_for_testing(type, &TestDocument::make);
  }
  ~ScopedTestKinds() {
    for (DocumentType type : types_)
      document_internal::set_document_factory_for_testing(type, nullptr);
  }
  ScopedTestKinds(const ScopedTestKinds&) = delete;
  ScopedTestKinds& operator=(const ScopedTestKinds&) = delete;

 private:
  std::vector<DocumentType> types_;
};

// A metric node with the given fields.
SystemNode* make_metric(int32_t id,
                        const std::string& value,
                        uint64_t ivalue = 0,
                        const std::string& name = "label");

#endif  // TESTS_CORVALANE_DOCUMENT_TEST_DOCUMENT_H_
