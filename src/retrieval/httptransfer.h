#pragma once
// One HTTP request that never blocks: Start() attaches it to its session's
// multi handle; whoever owns the session runs Wait and Perform, and calls
// Pump() after each Perform to have the body handed on and to learn whether
// the request has ended. A fresh libcurl handle serves each request.
//
// Every request sends "Accept: text/html, */*", the fixed browser User-Agent
// (with its trailing blank), "Content-Type: text/html" and the session's
// headers, no body; the address goes out as RequestUrl makes it. Redirects
// are not followed; cookies go to and come from the session's jar.
//
// How it ends (Succeeded or Failed, with Error()):
// - Only a 2xx response whose header block ended succeeds. Any other status,
//   3xx, 304, 401 and 407 included, fails with Status; a header block that
//   never ended fails with Status (its status line not 2xx) or ClosedByServer.
// - A GET body ends at its announced length, or at the server's close when no
//   length was announced; a body cut short fails with ClosedByServer, one
//   longer than the session's cap with TooLarge.
// - A GET answered with a motion-JPEG stream ("multipart/x-mixed-replace")
//   has as its body the stream's first whole part, and the connection is
//   closed once it has come. A stream that closes first fails with
//   ClosedByServer, a part above the cap fails with TooLarge, and one that
//   brings no whole part within ReadTimeoutMs of its start fails with TimedOut.
//   A HEAD answered with a stream closes its connection after the headers.
// - ReadTimeoutMs without data while waiting for the response or for body
//   data fails with TimedOut (0: no limit). ConnectTimeoutMs bounds the look-up
//   and the connect the same way (0: no limit).
// - An address with a user part ("http://user:password@host/") is requested
//   without it, the user and password going as HTTP Basic or Digest
//   credentials, whichever the server asks for. Only the server's answer to
//   the credentials counts: its first 401 is no failure.
// - Close() ends it as the client closing the connection: when that happens
//   inside OnWorkBegin, OnWork or the sink, or the body has no announced
//   length, it succeeds with the bytes so far; otherwise it fails with
//   ClosedByClient.
//
// The sink and the events run inside Pump, never inside libcurl, and may call
// Close() or the session's CloseConnections. An exception of theirs ends the
// transfer (Failed) and leaves Pump unchanged. The transfer must outlive its
// Pump calls; destroying a running one detaches it.
#include "retrieval/httperror.h"
#include "retrieval/multipartstream.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <curl/curl.h>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace lumisk {

class THttpSession;

class THttpTransfer {
  public:
    using TSink = std::function<void(const char* data, std::size_t size)>;

    static constexpr std::size_t ReceiveBufferBytes = 2048;

    struct TRequest {
        std::string Url;
        bool Head = false;
        int ReadTimeoutMs = 0;
        int ConnectTimeoutMs = 0;
    };

    // sink receives a GET's body block by block (at most ReceiveBufferBytes each).
    THttpTransfer(THttpSession& session, TRequest request, TSink sink = {});
    ~THttpTransfer();
    THttpTransfer(const THttpTransfer&) = delete;
    THttpTransfer& operator=(const THttpTransfer&) = delete;

    // Throws EHttpError (Transfer) when libcurl refuses the request.
    void Start();
    // Gives the work events and the body that came since the last call and
    // checks the time-out; true once the transfer has ended.
    bool Pump();
    // Ends the request as the client closing its connection (see above).
    // Harmless when it has not started or has ended.
    void Close();

    bool Ended() const { return state_ == TState::Succeeded || state_ == TState::Failed; }
    bool Succeeded() const { return state_ == TState::Succeeded; }
    // Why it failed; nullptr unless it ended Failed.
    const EHttpError* Error() const { return error_ ? &*error_ : nullptr; }
    // The response's header lines as received, without line ends: the status
    // line first (only those of the final response, not of a 1xx).
    const std::vector<std::string>& Lines() const { return lines_; }
    // Body bytes handed to the sink.
    std::int64_t Bytes() const { return written_; }
    // A connection was made and the request went out on it (so a failure
    // since is not one of reaching the server).
    bool Connected() const { return connected_; }
    // The response is a motion-JPEG stream (known once its headers ended).
    bool Stream() const { return stream_; }

    // A connection is ready and the request goes out.
    std::function<void()> OnReady;
    // A GET body starts; countMax is the announced length, or 0 when the body
    // is read until the server closes the connection.
    std::function<void(std::int64_t countMax)> OnWorkBegin;
    // After each block handed to the sink; count is the running total.
    std::function<void(std::int64_t count)> OnWork;

  private:
    friend class THttpSession;
    using TClock = std::chrono::steady_clock;
    enum class TState { Idle, Running, Succeeded, Failed };

    CURL* NewHandle();
    void Finished(CURLcode result);
    void Detach();
    void Fail(THttpFailure kind, const std::string& text);
    void FailUnfinishedHead();
    void BeginStream(const std::string& boundary);
    std::size_t WriteStream(const char* data, std::size_t length);
    bool EndOfBlock();
    void Succeed();
    void Settle();
    void SettleClosedInWait();
    template <typename F> void Dispatch(F&& call);

    static int Prereq(void* self, char*, char*, int, int);
    static std::size_t Header(char* buffer, std::size_t size, std::size_t count, void* self);
    static std::size_t Write(char* data, std::size_t size, std::size_t count, void* self);

    THttpSession& session_;
    TRequest request_;
    TSink sink_;
    TState state_ = TState::Idle;
    std::optional<EHttpError> error_;

    CURL* easy_ = nullptr;
    CURLM* multi_ = nullptr; // the one easy_ is attached to
    curl_slist* headerList_ = nullptr;
    char errorText_[CURL_ERROR_SIZE] = {};
    std::int64_t maxBodyBytes_ = 0;

    // Recorded by the libcurl callbacks; Pump turns them into events.
    bool ready_ = false;
    bool connected_ = false;
    bool expectStatusLine_ = true;
    int status_ = 0;
    std::string statusLine_;
    std::vector<std::string> lines_;
    bool headersDone_ = false;
    bool workBegun_ = false;
    std::int64_t announced_ = -1;
    std::deque<std::string> blocks_;
    std::int64_t received_ = 0;
    std::int64_t written_ = 0;
    std::optional<THttpFailure> failure_;
    std::string failureText_;
    bool waitingForData_ = false;
    TClock::time_point lastData_;
    bool finished_ = false;
    CURLcode result_ = CURLE_OK;
    int osError_ = 0;

    bool credentials_ = false; // the address had a user part
    bool challenged_ = false;  // the server's first 401 came
    bool stream_ = false;      // a motion-JPEG stream
    std::unique_ptr<TMultipartStream> parts_;
    bool partTaken_ = false;    // its first whole part is the body
    bool cutAfterHead_ = false; // a HEAD's stream closed after its headers
    TClock::time_point streamStart_;

    bool dispatching_ = false;      // inside the sink or a work event
    bool closedInDispatch_ = false; // Close() came from there
};

} // namespace lumisk
