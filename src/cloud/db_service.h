#ifndef CLOUD_DB_SERVICE_H_
#define CLOUD_DB_SERVICE_H_

#include <string>

namespace platform {
class EventLoop;
class HttpTransport;
}  // namespace platform

namespace cloud {

extern const char* const kDBProtocolHTTPS;      // "https"
extern const char* const kDBDropboxAPIVersion;  // "1"
extern const char* const kDBSDKVersion;         // "1.3.9"
// The service's published version-1 hosts: the defaults of ServiceEndpoints.
extern const char* const kDBDropboxAPIHost;
extern const char* const kDBDropboxAPIContentHost;
extern const char* const kDBDropboxWebHost;

// Where the client's requests go. Settings whose defaults are the service's
// own hosts over https; tests point them at a loopback fake (the transport
// accepts plain http for loopback hosts only). A plain value.
struct ServiceEndpoints {
  std::string protocol = kDBProtocolHTTPS;
  // Metadata, account and file-operation calls.
  std::string apiHost = kDBDropboxAPIHost;
  // File transfer: files, thumbnails, files_put, chunked uploads.
  std::string apiContentHost = kDBDropboxAPIContentHost;
  // Link pages and the authorisation page.
  std::string webHost = kDBDropboxWebHost;
};

// What a client's requests travel on: the loop whose thread makes the
// requests and hears their answers, the transport, and the hosts. The loop
// and the transport are borrowed and must outlive every client and request
// made with them.
struct DBNetworkContext {
  platform::EventLoop* loop = nullptr;
  platform::HttpTransport* transport = nullptr;
  ServiceEndpoints endpoints;
};

}  // namespace cloud

#endif  // CLOUD_DB_SERVICE_H_
