/*
 * Defines the protocol, the API and SDK versions, and the default service hosts that the header
 * declares.
 */
#include "cloud/db_service.h"

namespace cloud {

const char* const kDBProtocolHTTPS = "https";
const char* const kDBDropboxAPIVersion = "1";
const char* const kDBSDKVersion = "1.3.9";
const char* const kDBDropboxAPIHost = "api.dropbox.com";
const char* const kDBDropboxAPIContentHost = "api-content.dropbox.com";
const char* const kDBDropboxWebHost = "www.dropbox.com";

}  // namespace cloud
