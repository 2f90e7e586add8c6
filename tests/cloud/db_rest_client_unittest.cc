/*
 * Exercises the REST client against a local fake HTTP service. Each test registers replies on the
 * fake, wires delegate callbacks that append short text lines to answers_, and issues calls. It
 * then waits with settle or spin until the client has delivered its answer and holds no requests.
 * The checks cover the method, path and fields each operation sends, including the OAuth fields
 * and signature, and how replies and error statuses map onto delegate callbacks. They also cover
 * cancelling while a background parse is held by HeldParses, and downloads, chunked uploads, the
 * desktop token exchange, token reply parsing and delta entries.
 */
#include "cloud/db_rest_client.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

#include <gtest/gtest.h>

#include "cloud/db_delta_entry.h"
#include "cloud/mp_url_request_parameter.h"
#include "network_fixture.h"

namespace cloud {
namespace {

using cloud_test::RecordedRequest;

// The query or form body of a recorded request as name to value.
ParameterDictionary fields_of(const RecordedRequest& request) {
  // A POST with an empty query carries its fields in the form body, so they are read from there.
  // Every other request is read from its query, which also covers POSTs such as the chunked upload
  // that sign in the query.
  return MPURLRequestParameter::parameterDictionaryFromString(
      request.method == "POST" && request.query.empty() ? request.body : request.query);
}

class DBRestClientTest : public cloud_test::NetworkTestBase {
 protected:
  // Registers a handler that answers method and path with status and body as JSON. Calling it
  // again for the same method and path replaces the reply, as the access token 200 then 403 in
  // DesktopLinking shows.
  void reply(const std::string& method, const std::string& path, int status, std::string body) {
    // The body is captured by value so the handler still owns it after reply() returns.
    fake_.on(method, path, [status, body](const httplib::Request&, httplib::Response& response) {
      response.status = status;
      response.set_content(body, "application/json");
    });
  }

  // Waits until at least one answer is recorded and the client holds no request, returning spin's
  // result. Callers assert on it so a reply that never comes ends the test instead of checking
  // stale answers.
  bool settle(const RefPtr<DBRestClient>& client) {
    return spin([&] { return !answers_.empty() && client->requestCount() == 0; });
  }

  // Lines appended by the delegate callbacks in firing order; each row or test clears it before
  // its call.
  std::vector<std::string> answers_;
};

// Runs each operation once on one client and checks both the single answer it produced and the one
// request it sent.
TEST_F(DBRestClientTest, OperationsTable) {
  struct Row {
    const char* name;
    std::function<void(DBRestClient&)> call;
    std::string method;
    std::string path;
    ParameterDictionary params;  // the operation's own parameters, locale included
    std::string reply;
    std::string answer;
  };
  auto& d = delegate_;
  // Each callback turns its arguments into one text line, so a row's expected answer is a single
  // string.
  auto say = [this](std::string text) { answers_.push_back(std::move(text)); };
  d.loadedMetadata = [say](DBRestClient*, const RefPtr<DBMetadata>& m) {
    // The trailing number is the count of child entries, one for the /Docs reply.
    say("metadata " + m->path().value_or("?") + " " + std::to_string(m->contents()->size()));
  };
  d.loadedRevisionsForFile = [say](DBRestClient*, const std::vector<RefPtr<DBMetadata>>& list,
                                   const std::string& path) {
    say("revisions " + std::to_string(list.size()) + " " + path);
  };
  d.restoredFile = [say](DBRestClient*, const RefPtr<DBMetadata>& m) {
    say("restored " + m->rev().value_or("?"));
  };
  d.movedPathTo = [say](DBRestClient*, const std::string& from, const RefPtr<DBMetadata>& m) {
    say("moved " + from + " " + m->path().value_or("?"));
  };
  d.copiedPathTo = [say](DBRestClient*, const std::string& from, const RefPtr<DBMetadata>& m) {
    // value_or("(empty)") shows a callback that fired with metadata lacking a path, as in the copy
    // row whose reply is an array.
    say("copied " + from + " " + m->path().value_or("(empty)"));
  };
  d.createdCopyRefForPath = [say](DBRestClient*, const std::string& ref, const std::string& path) {
    say("ref " + ref + " " + path);
  };
  d.copiedRefTo = [say](DBRestClient*, const std::string& ref, const RefPtr<DBMetadata>& m) {
    say("copied ref " + ref + " " + m->path().value_or("?"));
  };
  d.deletedPath = [say](DBRestClient*, const std::string& path) { say("deleted " + path); };
  d.createdFolder = [say](DBRestClient*, const RefPtr<DBMetadata>& m) {
    say("folder " + m->path().value_or("(empty)"));
  };
  d.loadedAccountInfo = [say](DBRestClient*, const RefPtr<DBAccountInfo>& info) {
    say("account " + info->userId().value_or("?") + " " + info->displayName().value_or("?"));
  };
  d.loadedSearchResultsForPathKeyword =
      [say](DBRestClient*, const std::optional<std::vector<RefPtr<DBMetadata>>>& results,
            const std::string& path, const std::string& keyword) {
        // A search reply that is not a list arrives as no results, printed nil, rather than as a
        // failure.
        say("search " + (results ? std::to_string(results->size()) : std::string("nil")) + " " +
            path + " " + keyword);
      };
  d.loadedSharableLinkForFile = [say](DBRestClient*, const std::string& link,
                                      const std::string& path) {
    say("share " + link + " " + path);
  };
  d.loadedStreamableURLForFile = [say](DBRestClient*, const std::string& url,
                                       const std::string& path) {
    say("media " + url + " " + path);
  };
  d.uploadedFileFromUploadIdMetadata = [say](DBRestClient*, const std::string& dest,
                                             const std::string& id, const RefPtr<DBMetadata>&) {
    say("committed " + dest + " " + id);
  };
  d.loadedDeltaEntriesResetCursorHasMore = [say](DBRestClient*,
                                                 const std::vector<RefPtr<DBDeltaEntry>>& entries,
                                                 bool reset, const std::string& cursor, bool more) {
    std::string text = "delta";
    for (const RefPtr<DBDeltaEntry>& e : entries) {
      // Each entry prints its lowercase path, then + when it carries metadata or - when its
      // metadata is null.
      text += " " + e->lowercasePath().value_or("?") + (e->metadata() ? "+" : "-");
    }
    // A false reset prints as an empty word, leaving two spaces between the entries and the
    // cursor.
    say(text + " " + (reset ? "reset" : "") + " " + cursor + " " + (more ? "more" : "done"));
  };

  // Every row expects locale en among its own fields. Paths are escaped into the URL, so "/a b"
  // becomes a%20b and "/m~" becomes m%7E, while the callback still gets the unescaped path. Commit
  // joins the folder and file name into one path and sends overwrite false when given nullopt. A
  // numeric uid comes back as the string 12345. The folder row's bare 5 reply still reaches
  // createdFolder, with no path.
  const std::vector<Row> rows = {
      {"metadata",
       [](DBRestClient& c) { c.loadMetadataWithHash("/Docs", "h1"); },
       "GET",
       "/1/metadata/sandbox/Docs",
       {{"hash", "h1"}, {"locale", "en"}},
       R"({"path": "/Docs", "is_dir": true, "contents": [{"path": "/Docs/a"}]})",
       "metadata /Docs 1"},
      {"delta",
       [](DBRestClient& c) { c.loadDelta(std::string("c0")); },
       "POST",
       "/1/delta",
       {{"cursor", "c0"}, {"locale", "en"}},
       R"({"entries": [["/a", {"path": "/A"}], ["/b", null]], "reset": true, "cursor": "c1",
           "has_more": false})",
       "delta /a+ /b- reset c1 done"},
      {"revisions",
       [](DBRestClient& c) { c.loadRevisionsForFile("/r.cv3"); },
       "GET",
       "/1/revisions/sandbox/r.cv3",
       {{"rev_limit", "10"}, {"locale", "en"}},
       R"([{"rev": "1"}, {"rev": "2"}])",
       "revisions 2 /r.cv3"},
      {"restore",
       [](DBRestClient& c) { c.restoreFile("/r.cv3", "7a"); },
       "GET",
       "/1/restore/sandbox/r.cv3",
       {{"rev", "7a"}, {"locale", "en"}},
       R"({"rev": "7a"})",
       "restored 7a"},
      {"move",
       [](DBRestClient& c) { c.moveFrom("/a", "/b"); },
       "POST",
       "/1/fileops/move",
       {{"root", "sandbox"}, {"from_path", "/a"}, {"to_path", "/b"}, {"locale", "en"}},
       R"({"path": "/b"})",
       "moved /a /b"},
      {"copy with an array reply",
       [](DBRestClient& c) { c.copyFrom("/a", "/c"); },
       "POST",
       "/1/fileops/copy",
       {{"root", "sandbox"}, {"from_path", "/a"}, {"to_path", "/c"}, {"locale", "en"}},
       "[1]",
       "copied /a (empty)"},
      {"copy ref",
       [](DBRestClient& c) { c.createCopyRef("/a b"); },
       "POST",
       "/1/copy_ref/sandbox/a%20b",
       {{"locale", "en"}},
       R"({"copy_ref": "z9"})",
       "ref z9 /a b"},
      {"copy from ref",
       [](DBRestClient& c) { c.copyFromRef("z9", "/d"); },
       "POST",
       "/1/fileops/copy/",
       {{"from_copy_ref", "z9"}, {"root", "sandbox"}, {"to_path", "/d"}, {"locale", "en"}},
       R"({"path": "/d"})",
       "copied ref z9 /d"},
      {"delete",
       [](DBRestClient& c) { c.deletePath("/x"); },
       "POST",
       "/1/fileops/delete",
       {{"root", "sandbox"}, {"path", "/x"}, {"locale", "en"}},
       "{}",
       "deleted /x"},
      {"create folder with a bare value",
       [](DBRestClient& c) { c.createFolder("/f"); },
       "POST",
       "/1/fileops/create_folder",
       {{"root", "sandbox"}, {"path", "/f"}, {"locale", "en"}},
       "5",
       "folder (empty)"},
      {"account",
       [](DBRestClient& c) { c.loadAccountInfo(); },
       "GET",
       "/1/account/info",
       {{"locale", "en"}},
       R"({"uid": 12345, "display_name": "Ada"})",
       "account 12345 Ada"},
      {"search",
       [](DBRestClient& c) { c.searchPath("/", "cv3"); },
       "GET",
       "/1/search/sandbox/",
       {{"query", "cv3"}, {"locale", "en"}},
       R"({"not": "a list"})",
       "search nil / cv3"},
      {"share",
       [](DBRestClient& c) { c.loadSharableLinkForFile("/s", false); },
       "GET",
       "/1/shares/sandbox/s",
       {{"short_url", "false"}, {"locale", "en"}},
       R"({"url": "https://share.test/s"})",
       "share https://share.test/s /s"},
      {"media",
       [](DBRestClient& c) { c.loadStreamableURLForFile("/m~"); },
       "GET",
       "/1/media/sandbox/m%7E",
       {{"locale", "en"}},
       R"({"url": "https://media.test/m"})",
       "media https://media.test/m /m~"},
      {"commit",
       [](DBRestClient& c) { c.uploadFileFromUploadId("f.cv3", "/dir", std::nullopt, "u1"); },
       "POST",
       "/1/commit_chunked_upload/sandbox/dir/f.cv3",
       {{"upload_id", "u1"}, {"overwrite", "false"}, {"locale", "en"}},
       R"({"path": "/dir/f.cv3"})",
       "committed /dir/f.cv3 u1"},
  };
  // One client serves every row, so each row also shows the previous one left no request
  // outstanding.
  RefPtr<DBRestClient> client = make_client();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    reply(row.method, row.path, 200, row.reply);
    answers_.clear();
    // The count before the call lets the check below prove this row sent exactly one request.
    const size_t before = fake_.request_count();
    row.call(*client);
    // The request is counted as soon as the call returns, before any reply is handled.
    EXPECT_EQ(client->requestCount(), 1u);
    ASSERT_TRUE(settle(client));
    EXPECT_EQ(answers_, std::vector<std::string>{row.answer});
    ASSERT_EQ(fake_.request_count(), before + 1);
    const RecordedRequest sent = fake_.requests().back();
    EXPECT_EQ(sent.method, row.method);
    EXPECT_EQ(sent.path, row.path);
    // rfind from position 0 only matches at the start, so this checks the User-Agent begins with
    // the fixed prefix.
    EXPECT_EQ(sent.header("User-Agent").rfind("Corvalane/", 0), 0u) << sent.header("User-Agent");
    ParameterDictionary fields = fields_of(sent);
    EXPECT_EQ(fields["oauth_token"], "tok");
    // The signature is the escaped consumer secret, '&', then the token secret: app&secret and
    // tsec give app%26secret&tsec.
    EXPECT_EQ(fields["oauth_signature"], "app%26secret&tsec");
    for (const char* oauth :
         {"oauth_consumer_key", "oauth_token", "oauth_signature_method", "oauth_timestamp",
          "oauth_nonce", "oauth_version", "oauth_signature"}) {
      // Nonce and timestamp change per request, so all OAuth fields are removed before comparing
      // exactly with the row's own fields.
      fields.erase(oauth);
    }
    EXPECT_EQ(fields, row.params);
  }
  // Every network-activity start the client reported was matched by a stop once all rows finished.
  EXPECT_EQ(network_.started, network_.stopped);
}

// Error statuses go to each operation's own failure callback. Only operations that check for 401
// also report it to the session delegate, and a metadata 304 reaches the unchanged callback
// instead of a failure.
TEST_F(DBRestClientTest, FailuresReachTheirCallbacksAnd401TheSession) {
  struct Row {
    const char* name;
    std::function<void(DBRestClient&)> call;
    std::string method;
    std::string path;
    int status;
    bool session_hears;
  };
  delegate_.loadMetadataFailedWithError = [this](DBRestClient*, const DBError& e) {
    answers_.push_back("metadata failed " + std::to_string(e.code));
  };
  delegate_.metadataUnchangedAtPath = [this](DBRestClient*, const std::string& path) {
    answers_.push_back("unchanged " + path);
  };
  delegate_.restoreFileFailedWithError = [this](DBRestClient*, const DBError& e) {
    answers_.push_back("restore failed " + std::to_string(e.code));
  };
  delegate_.deletePathFailedWithError = [this](DBRestClient*, const DBError& e) {
    answers_.push_back("delete failed " + std::to_string(e.code));
  };
  const std::vector<Row> rows = {
      {"metadata 401", [](DBRestClient& c) { c.loadMetadata("/a"); }, "GET",
       "/1/metadata/sandbox/a", 401, true},
      {"metadata 304", [](DBRestClient& c) { c.loadMetadata("/b"); }, "GET",
       "/1/metadata/sandbox/b", 304, false},
      // restore is not among the operations that check for 401.
      {"restore 401", [](DBRestClient& c) { c.restoreFile("/a", "1"); }, "GET",
       "/1/restore/sandbox/a", 401, false},
      {"delete 404", [](DBRestClient& c) { c.deletePath("/a"); }, "POST", "/1/fileops/delete", 404,
       false},
  };
  const std::vector<std::string> expected = {"metadata failed 401", "unchanged /b",
                                             "restore failed 401", "delete failed 404"};
  RefPtr<DBRestClient> client = make_client();
  for (size_t i = 0; i < rows.size(); ++i) {
    const Row& row = rows[i];
    SCOPED_TRACE(row.name);
    // The 304 reply is sent with no body; the other statuses carry a JSON error object.
    reply(row.method, row.path, row.status, row.status == 304 ? "" : R"({"error": "no"})");
    answers_.clear();
    // Session failures are cleared per row so the count reflects only this row's call.
    session_delegate_.failures.clear();
    row.call(*client);
    ASSERT_TRUE(settle(client));
    EXPECT_EQ(answers_, std::vector<std::string>{expected[i]});
    EXPECT_EQ(session_delegate_.failures.size(), row.session_hears ? 1u : 0u);
  }
}

// A 200 metadata reply that is a JSON array instead of an object fails with code 1004. The error
// carries the requested path under the path key.
TEST_F(DBRestClientTest, MetadataReplyThatIsNoObjectFailsWith1004) {
  reply("GET", "/1/metadata/sandbox/a", 200, "[]");
  std::optional<DBError> error;
  delegate_.loadMetadataFailedWithError = [&](DBRestClient*, const DBError& e) {
    error = e;
    answers_.push_back("failed");
  };
  RefPtr<DBRestClient> client = make_client();
  client->loadMetadata("/a");
  ASSERT_TRUE(settle(client));
  ASSERT_TRUE(error);
  EXPECT_EQ(error->code, 1004);
  EXPECT_EQ(error->userInfo.find("path")->as_string(), "/a");
}

// Holds every background parse of a reply at the gate until release();
// counts the parses that reached it and those that have posted their answer.
class HeldParses {
 public:
  // Installs a process-wide gate through which every parse passes. The lambda owns its own
  // reference to the shared state, so a parse still inside the gate keeps that state alive after
  // this object is destroyed.
  HeldParses() : state_(std::make_shared<State>()) {
    cloud_internal::set_parse_gate_for_testing(
        [state = state_](const std::function<void()>& parse_and_answer) {
          {
            std::unique_lock<std::mutex> hold(state->lock);
            state->arrived += 1;
            // wait_for caps the hold at five seconds, so a test that fails before release() cannot
            // block a background thread forever. After the timeout the parse proceeds as if
            // released.
            state->changed.wait_for(hold, std::chrono::seconds(5), [&] { return state->open; });
          }
          // The parse runs outside the lock, so release() and the counters never wait on it.
          parse_and_answer();
          std::lock_guard<std::mutex> hold(state->lock);
          state->answered += 1;
        });
  }
  // Opens the gate before removing it, so no parse sits out its five seconds after the test ends.
  ~HeldParses() {
    release();
    cloud_internal::set_parse_gate_for_testing(nullptr);
  }

  int arrived() const {
    std::lock_guard<std::mutex> hold(state_->lock);
    return state_->arrived;
  }
  int answered() const {
    std::lock_guard<std::mutex> hold(state_->lock);
    return state_->answered;
  }
  void release() {
    std::lock_guard<std::mutex> hold(state_->lock);
    state_->open = true;
    state_->changed.notify_all();
  }

 private:
  struct State {
    std::mutex lock;
    std::condition_variable changed;
    bool open = false;  // Guarded by lock.
    int arrived = 0;    // Guarded by lock.
    int answered = 0;   // Guarded by lock.
  };
  // Shared with the gate lambda, which may outlive this object on a background thread.
  std::shared_ptr<State> state_;
};

// Cancelling while one parse is held and two downloads stall at the fake drops all three requests.
// The held parse still runs once released, but its answer is never delivered.
TEST_F(DBRestClientTest, CancelAllDropsParsesInFlight) {
  reply("GET", "/1/metadata/sandbox/a", 200, R"({"path": "/a"})");
  // The handler blocks inside the fake until fake_.release(), keeping the file and thumbnail
  // requests open.
  auto stalled = [this](const httplib::Request&, httplib::Response& r) {
    fake_.stall();
    r.set_content("{}", "application/json");
  };
  fake_.on("GET", "/1/files/sandbox/f", stalled);
  fake_.on("GET", "/1/thumbnails/sandbox/p.png", stalled);
  delegate_.loadedMetadata = [this](DBRestClient*, const RefPtr<DBMetadata>&) {
    answers_.push_back("loaded");
  };
  HeldParses parses;
  RefPtr<DBRestClient> client = make_client();
  client->loadMetadata("/a");
  client->loadFile("/f", (temp_.path() / "f").string());
  client->loadThumbnail("/p.png", "small", (temp_.path() / "p").string());
  // The metadata reply is in, and its parse is under way.
  ASSERT_TRUE(spin([&] { return parses.arrived() == 1; }));
  EXPECT_EQ(client->requestCount(), 3u);
  client->cancelAllRequests();
  EXPECT_EQ(client->requestCount(), 0u);
  // Each cancelled request reports its network activity as stopped, three here.
  EXPECT_EQ(network_.stopped, 3);
  parses.release();
  ASSERT_TRUE(spin([&] { return parses.answered() == 1; }));
  // Runs anything posted to the loop, so an empty answers_ proves the answer was dropped rather
  // than still queued.
  loop_.run_until_idle();
  EXPECT_TRUE(answers_.empty());
  // Frees the two handlers still stalled in the fake so it can shut down.
  fake_.release();
}

// The answer of a cancelled request's parse must not answer a request made
// after the cancel, even one the allocator put at the same address (it took
// the new request's place, delivered the old reply and lost the new one).
TEST_F(DBRestClientTest, AStaleParseDoesNotAnswerALaterRequest) {
  // The same sequence runs for metadata and for delta, each against its own fake.
  for (const bool delta : {false, true}) {
    SCOPED_TRACE(delta ? "delta" : "metadata");
    answers_.clear();
    cloud_test::FakeService fake;
    // A fake per iteration gives fresh call counters and handlers; point_at directs the client at
    // it.
    point_at(fake);
    int metadata_calls = 0;
    fake.on("GET", "/1/metadata/sandbox/a", [&](const httplib::Request&, httplib::Response& r) {
      // The counter is read after its increment, so the first call sees 1 and answers /old at
      // once. The second stalls until fake.release() and then answers /new, which tells the two
      // replies apart.
      if (metadata_calls++ > 0)
        fake.stall();
      r.set_content(metadata_calls == 1 ? R"({"path": "/old"})" : R"({"path": "/new"})",
                    "application/json");
    });
    int delta_calls = 0;
    fake.on("POST", "/1/delta", [&](const httplib::Request&, httplib::Response& r) {
      if (delta_calls++ > 0)
        fake.stall();
      r.set_content(delta_calls == 1 ? R"({"cursor": "old", "entries": []})"
                                     : R"({"cursor": "new", "entries": []})",
                    "application/json");
    });
    delegate_.loadedMetadata = [this](DBRestClient*, const RefPtr<DBMetadata>& m) {
      answers_.push_back("metadata " + m->path().value_or("?"));
    };
    delegate_.loadedDeltaEntriesResetCursorHasMore =
        [this](DBRestClient*, const std::vector<RefPtr<DBDeltaEntry>>&, bool,
               const std::string& cursor, bool) { answers_.push_back("delta " + cursor); };
    auto load = [delta](DBRestClient& client) {
      if (delta) {
        client.loadDelta(std::nullopt);
      } else {
        client.loadMetadata("/a");
      }
    };
    {
      HeldParses parses;
      RefPtr<DBRestClient> client = make_client();
      load(*client);
      ASSERT_TRUE(spin([&] { return parses.arrived() == 1; }));
      client->cancelAllRequests();
      load(*client);  // in flight at the fake until it is released
      // Both requests have reached the fake before the stale parse is let go.
      ASSERT_TRUE(spin([&] { return fake.request_count() == 2; }));
      parses.release();
      ASSERT_TRUE(spin([&] { return parses.answered() == 1; }));
      loop_.run_until_idle();
      EXPECT_TRUE(answers_.empty());
      // The stale answer was posted and run, yet nothing was recorded and the second request is
      // still outstanding.
      EXPECT_EQ(client->requestCount(), 1u);
      fake.release();
      // Leaving this block destroys HeldParses, which clears the gate before the next iteration.
      ASSERT_TRUE(settle(client));
    }
    // Only the second request's reply was delivered.
    EXPECT_EQ(answers_, std::vector<std::string>{delta ? "delta new" : "metadata /new"});
  }
}

TEST_F(DBRestClientTest, DownloadsAndThumbnails) {
  // The destination already holds contents, which the download replaces.
  const std::string dest = write_file("local.cv3", "old");
  fake_.on("GET", "/1/files/sandbox/r.cv3", [](const httplib::Request&, httplib::Response& r) {
    // A download's metadata comes as JSON in a response header, not in the body.
    r.set_header("X-Dropbox-Metadata", R"({"path": "/r.cv3", "rev": "9"})");
    r.set_header("Etag", "e1");
    r.set_content("new contents", "text/plain");
  });
  fake_.on("GET", "/1/thumbnails/sandbox/p.GIF", [](const httplib::Request&, httplib::Response& r) {
    r.set_header("X-Dropbox-Metadata", R"({"path": "/p.GIF"})");
    r.set_content("PNGDATA", "image/png");
  });
  std::vector<double> progress;
  delegate_.loadedFileContentTypeMetadata = [this](DBRestClient*, const std::string& path,
                                                   const std::string& type,
                                                   const RefPtr<DBMetadata>& m) {
    answers_.push_back(path + " " + type + " " + m->rev().value_or("?"));
  };
  delegate_.loadProgressForFile = [&](DBRestClient*, double p, const std::string&) {
    progress.push_back(p);
  };
  delegate_.loadedThumbnailMetadata = [this](DBRestClient*, const std::string& path,
                                             const RefPtr<DBMetadata>& m) {
    answers_.push_back("thumb " + path + " " + m->path().value_or("?"));
  };
  RefPtr<DBRestClient> client = make_client();
  // Passing rev 9 adds a rev field. The answer names the local destination, the content type and
  // the rev taken from the header.
  client->loadFile("/r.cv3", std::string("9"), dest);
  ASSERT_TRUE(settle(client));
  EXPECT_EQ(answers_, std::vector<std::string>{dest + " text/plain 9"});
  EXPECT_EQ(read_file(dest), "new contents");
  ASSERT_FALSE(progress.empty());
  // Progress ends at exactly 1.0 once the whole body has been written.
  EXPECT_DOUBLE_EQ(progress.back(), 1.0);
  EXPECT_EQ(fields_of(fake_.requests().back())["rev"], "9");

  answers_.clear();
  const std::string thumb = (temp_.path() / "thumb.png").string();
  client->loadThumbnail("/p.GIF", "large", thumb);
  ASSERT_TRUE(settle(client));
  EXPECT_EQ(answers_, std::vector<std::string>{"thumb " + thumb + " /p.GIF"});
  ParameterDictionary fields = fields_of(fake_.requests().back());
  // The thumbnail is requested as PNG although the remote name ends in .GIF, and the size is
  // passed through unchanged.
  EXPECT_EQ(fields["format"], "PNG");
  EXPECT_EQ(fields["size"], "large");
  EXPECT_EQ(read_file(thumb), "PNGDATA");
}

TEST_F(DBRestClientTest, ChunkedUpload) {
  // One chunk size plus 10 bytes needs exactly two chunks. The last byte is z so the tail of the
  // second chunk can be checked.
  std::string contents(DBRestClient::kChunkSize + 10, 'q');
  contents.back() = 'z';
  const std::string source = write_file("big.bin", contents);
  // The fake answers with an offset equal to the sent offset plus the bytes received.
  fake_.on("POST", "/1/chunked_upload", [](const httplib::Request& request, httplib::Response& r) {
    r.set_content("{\"upload_id\": \"U\", \"offset\": " +
                      std::to_string(std::stoll(request.get_param_value("offset")) +
                                     static_cast<long long>(request.body.size())) +
                      ", \"expires\": \"Sat, 21 Aug 2010 22:31:20 +0000\"}",
                  "application/json");
  });
  std::vector<std::string> chunks;
  delegate_.uploadedFileChunkNewOffsetFromFileExpires = [&](DBRestClient*, const std::string& id,
                                                            int64_t offset, const std::string& from,
                                                            const std::optional<DBDate>& expires) {
    chunks.push_back(id + " " + std::to_string(offset) + " " + (from == source ? "src" : from) +
                     " " + (expires ? DBMetadata::formatDate(*expires) : "?"));
  };
  RefPtr<DBRestClient> client = make_client();
  // Without an upload id the first chunk starts at 0 and sends kChunkSize bytes, which the
  // expected 2097152 equals. The second call starts at kChunkSize and sends the remaining 10
  // bytes, giving 2097162.
  client->uploadFileChunk(std::nullopt, 0, source);
  ASSERT_TRUE(spin([&] { return chunks.size() == 1; }));
  client->uploadFileChunk(std::string("U"), DBRestClient::kChunkSize, source);
  ASSERT_TRUE(spin([&] { return chunks.size() == 2; }));
  EXPECT_EQ(chunks[0], "U 2097152 src Sat, 21 Aug 2010 22:31:20 +0000");
  EXPECT_EQ(chunks[1], "U 2097162 src Sat, 21 Aug 2010 22:31:20 +0000");
  const std::vector<RecordedRequest> sent = fake_.requests();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].header("Content-Length"), "2097152");
  EXPECT_EQ(sent[0].header("Content-Type"), "");  // none asked for, none sent
  EXPECT_EQ(sent[1].body, std::string(9, 'q') + "z");
  EXPECT_EQ(fields_of(sent[1])["upload_id"], "U");
  // The chunk is the body, so the fields travel in the query, with oauth_signature as the last
  // field.
  EXPECT_EQ(sent[1].query.substr(sent[1].query.rfind('&') + 1, 16), "oauth_signature=");

  std::optional<DBError> error;
  delegate_.uploadFileChunkFailedWithError = [&](DBRestClient*, const DBError& e) { error = e; };
  // A missing source fails with 1001 before anything is sent. The error is set when the call
  // returns, and the fake still counts two requests.
  client->uploadFileChunk(std::nullopt, 0, (temp_.path() / "missing").string());
  ASSERT_TRUE(error);
  EXPECT_EQ(error->code, 1001);
  EXPECT_EQ(fake_.request_count(), 2u);
}

TEST_F(DBRestClientTest, DesktopLinking) {
  RefPtr<DBSession> fresh = DBSession::create("appkey", "app&secret", kDBRootAppFolder, &defaults_);
  // Unlinking leaves the session with no user, so the client starts without an access token.
  fresh->unlinkAll();
  RefPtr<DBRestClient> client = DBRestClient::initWithSession(fresh.get(), context_);
  client->setDelegate(&delegate_);
  delegate_.loadedRequestToken = [this](DBRestClient*) { answers_.push_back("request token"); };
  delegate_.loadedAccessToken = [this](DBRestClient*) { answers_.push_back("access token"); };
  delegate_.loadAccessTokenFailedWithError = [this](DBRestClient*, const DBError& e) {
    answers_.push_back("access failed " + std::to_string(e.code));
  };

  // No authorize URL exists before a request token, and the reason is logged.
  EXPECT_FALSE(client->authorizeURL());
  EXPECT_NE(lines_.back().find("You must get a request token before creating the authorize url"),
            std::string::npos);
  // Without a request token, loadAccessToken sends nothing.
  client->loadAccessToken();
  EXPECT_EQ(client->requestCount(), 0u);

  // Token replies are form-encoded text, not JSON.
  reply("GET", "/1/oauth/request_token", 200, "oauth_token_secret=rs&oauth_token=rt");
  client->loadRequestToken();
  ASSERT_TRUE(settle(client));
  EXPECT_TRUE(client->requestTokenLoaded());
  // The authorize URL points at the fake host and carries the request token and a protocol built
  // from the app key.
  EXPECT_EQ(client->authorizeURL(), "http://" + fake_.host() +
                                        "/1/oauth/authorize?oauth_token=rt&osx_protocol=db-appkey"
                                        "&embedded=1");

  // The access token call is signed with the request token.
  reply("GET", "/1/oauth/access_token", 200, "oauth_token_secret=as&uid=77&oauth_token=at");
  answers_.clear();
  client->loadAccessToken();
  ASSERT_TRUE(settle(client));
  EXPECT_EQ(answers_, std::vector<std::string>{"access token"});
  ParameterDictionary fields = fields_of(fake_.requests().back());
  EXPECT_EQ(fields["oauth_token"], "rt");
  EXPECT_EQ(fields["oauth_signature"], "app%26secret&rs");
  // A successful exchange clears the request token, sets the user id and stores the access token
  // in the session under that id.
  EXPECT_FALSE(client->requestTokenLoaded());
  EXPECT_EQ(client->userId(), "77");
  EXPECT_EQ(fresh->userIds(), std::vector<std::string>{"77"});
  EXPECT_EQ(fresh->credentialStoreForUserId(std::string("77"))->accessToken(), "at");

  // A refused access token call discards the request token.
  RefPtr<DBRestClient> other =
      DBRestClient::initWithSessionUserId(fresh.get(), std::nullopt, context_);
  other->setDelegate(&delegate_);
  answers_.clear();
  // The request_token reply registered above is still in place, so this call succeeds.
  other->loadRequestToken();
  ASSERT_TRUE(settle(other));
  reply("GET", "/1/oauth/access_token", 403, "{}");
  answers_.clear();
  other->loadAccessToken();
  ASSERT_TRUE(settle(other));
  EXPECT_EQ(answers_, std::vector<std::string>{"access failed 403"});
  // A refused exchange leaves the client without a request token, so a new one must be loaded
  // first.
  EXPECT_FALSE(other->requestTokenLoaded());
  // No log line contains the consumer secret or the fixture's token secret.
  expect_no_secret_logged({"app&secret", "tsec"});
}

// Field order does not matter, unknown fields are skipped, and values stay percent-escaped. A pair
// without '=' leaves the fields after it unset, while fields before it keep their values.
TEST(DBRestClientParseTest, TokenReplies) {
  struct Row {
    std::string text;
    const char* token;
    const char* secret;
    const char* uid;
  };
  const std::vector<Row> rows = {
      {"oauth_token=t&oauth_token_secret=s&uid=1", "t", "s", "1"},
      {"oauth_token_secret=s&oauth_token=t&uid=1", "t", "s", "1"},
      {"oauth_token=t%2F&extra=x&oauth_token_secret=s", "t%2F", "s", nullptr},
      {"oauth_token=t&broken&oauth_token_secret=s", "t", nullptr, nullptr},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    std::optional<std::string> token, secret, uid;
    DBRestClient::parse(row.text, &token, &secret, &uid);
    EXPECT_EQ(token, row.token ? std::optional<std::string>(row.token) : std::nullopt);
    EXPECT_EQ(secret, row.secret ? std::optional<std::string>(row.secret) : std::nullopt);
    EXPECT_EQ(uid, row.uid ? std::optional<std::string>(row.uid) : std::nullopt);
  }
}

// Builds entries from a path and metadata pair, where null metadata marks a deletion. Two
// deletions of the same path compare equal, and an entry with metadata differs from one without.
TEST(DBDeltaEntryTest, MadeFromThePairAndCompared) {
  const JsonArray deleted_a = {JsonValue("/a"), JsonValue()};
  const JsonArray deleted_b = {JsonValue("/a"), JsonValue()};
  RefPtr<DBDeltaEntry> a = DBDeltaEntry::initWithArray(deleted_a);
  RefPtr<DBDeltaEntry> b = DBDeltaEntry::initWithArray(deleted_b);
  EXPECT_FALSE(a->metadata());
  EXPECT_TRUE(a->isEqual(b.get()));
  EXPECT_FALSE(a->isEqual(nullptr));

  JsonObject record;
  record.set("path", JsonValue("/A"));
  record.set("rev", JsonValue("r1"));
  RefPtr<DBDeltaEntry> c = DBDeltaEntry::initWithArray({JsonValue("/a"), JsonValue(record)});
  ASSERT_TRUE(c->metadata());
  EXPECT_EQ(c->metadata()->path(), "/A");
  EXPECT_FALSE(a->isEqual(c.get()));
  RefPtr<DBDeltaEntry> back = DBDeltaEntry::initWithCoder(c->encodeWithCoder());
  EXPECT_TRUE(back->isEqual(c.get()));  // equal revisions
  // lowercasePath comes from the pair's first element, while the decoded metadata keeps its own /A
  // path.
  EXPECT_EQ(back->lowercasePath(), "/a");
}

}  // namespace
}  // namespace cloud
