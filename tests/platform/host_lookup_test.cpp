/*
 * Checks the asynchronous lookup of host names. WSAAsyncGetHostByName returns a handle at once;
 * the outcome comes later as a message carrying that handle and an error code, with the host entry
 * written into the caller's buffer. The tests mostly answer from a TableResolver, run the event
 * loop until LookupLog has an entry and then read the buffer. Log and buffer therefore have to
 * outlive the request.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cstring>
#include <netdb.h>

#include "event_loop_wait.h"
#include "platform/host_lookup.h"
#include "platform/socket_calls.h"
#include "platform/winsock_errors.h"
#include "table_resolver.h"

using namespace platform;
using eventloop::SpinFor;
using eventloop::SpinUntil;

namespace {

constexpr unsigned kResolved = WM_SOCKET_RESOLVED;

// Entries of handles and errors with the same index belong to one message; wParam is the handle,
// the high word of lParam the error.
class LookupLog : public CMsgTarget {
public:
    LRESULT WindowProc(unsigned message, WPARAM wParam, LPARAM lParam) override {
        if (message == kResolved) {
            handles.push_back(wParam);
            errors.push_back(static_cast<int>(HiWord(static_cast<std::uintptr_t>(lParam))));
        }
        return 0;
    }
    std::vector<HANDLE> handles;
    std::vector<int> errors;
};

// Valid after a lookup with error 0, when the buffer begins with a hostent. The address is copied
// out because h_addr_list holds plain char pointers, with no promise of alignment for an in_addr.
std::string FirstAddress(const char* buffer) {
    const auto* entry = reinterpret_cast<const hostent*>(buffer);
    in_addr a{};
    std::memcpy(&a, entry->h_addr_list[0], sizeof a);
    return inet_ntoa(a);
}

} // namespace

TEST(HostLookup, ResultArrivesLaterWithItsHandleAndAHostEntry) {
    testenv::TableResolver resolver;
    resolver.addresses["rfid1"] = 0x0A000102; // 10.0.1.2
    LookupLog log;
    char buffer[kMaxHostEntryBytes];
    const HANDLE handle = WSAAsyncGetHostByName(&log, kResolved, "rfid1", buffer, sizeof buffer);
    ASSERT_NE(handle, 0u);
    EXPECT_TRUE(log.handles.empty()) << "never delivered from within the call";
    ASSERT_TRUE(SpinUntil([&] { return !log.handles.empty(); }));
    EXPECT_EQ(log.handles[0], handle);
    EXPECT_EQ(log.errors[0], 0);
    EXPECT_EQ(FirstAddress(buffer), "10.0.1.2");
    const auto* entry = reinterpret_cast<const hostent*>(buffer);
    EXPECT_STREQ(entry->h_name, "rfid1");
    EXPECT_EQ(entry->h_addrtype, AF_INET);
    // A null pointer ends the list, so this name has exactly one address.
    EXPECT_EQ(entry->h_addr_list[1], nullptr);
}

TEST(HostLookup, UnknownNameGivesHostNotFound) {
    testenv::TableResolver resolver;
    LookupLog log;
    char buffer[kMaxHostEntryBytes];
    const HANDLE handle =
        WSAAsyncGetHostByName(&log, kResolved, "nosuchhost", buffer, sizeof buffer);
    ASSERT_TRUE(SpinUntil([&] { return !log.handles.empty(); }));
    EXPECT_EQ(log.handles[0], handle);
    EXPECT_EQ(log.errors[0], WSAHOST_NOT_FOUND);
}

TEST(HostLookup, CancelledLookupDeliversNothing) {
    testenv::TableResolver resolver;
    // Holding back the answers keeps both requests open until Release; otherwise the first could
    // be finished before it is cancelled.
    resolver.hold = true;
    resolver.addresses["rfid1"] = 0x7F000001;
    LookupLog log;
    char buffer[kMaxHostEntryBytes];
    const HANDLE first = WSAAsyncGetHostByName(&log, kResolved, "rfid1", buffer, sizeof buffer);
    const HANDLE second = WSAAsyncGetHostByName(&log, kResolved, "rfid1", buffer, sizeof buffer);
    EXPECT_NE(first, second);
    EXPECT_EQ(WSACancelAsyncRequest(first), 0);
    EXPECT_EQ(WSACancelAsyncRequest(first), SOCKET_ERROR) << "cancelled once only";
    EXPECT_EQ(WSAGetLastError(), WSAEINVAL);
    resolver.Release();
    ASSERT_TRUE(SpinUntil([&] { return !log.handles.empty(); }));
    SpinFor(50);
    ASSERT_EQ(log.handles.size(), 1u);
    EXPECT_EQ(log.handles[0], second);
    EXPECT_EQ(WSACancelAsyncRequest(second), SOCKET_ERROR) << "already delivered";
}

TEST(HostLookup, TooSmallBufferGivesNoBuffers) {
    testenv::TableResolver resolver;
    resolver.addresses["rfid1"] = 0x7F000001;
    LookupLog log;
    // Too small even for the bare hostent, which has three pointers and two ints, 32 bytes on a
    // 64-bit system. The error arrives by message like a result.
    char buffer[16];
    WSAAsyncGetHostByName(&log, kResolved, "rfid1", buffer, sizeof buffer);
    ASSERT_TRUE(SpinUntil([&] { return !log.handles.empty(); }));
    EXPECT_EQ(log.errors[0], WSAENOBUFS);
}

TEST(HostLookup, SystemResolverFindsLocalhost) {
    LookupLog log;
    char buffer[kMaxHostEntryBytes];
    ASSERT_NE(WSAAsyncGetHostByName(&log, kResolved, "localhost", buffer, sizeof buffer), 0u);
    // The real resolver answers here, so the wait gets a larger limit.
    ASSERT_TRUE(SpinUntil([&] { return !log.handles.empty(); }, 10000));
    ASSERT_EQ(log.errors[0], 0);
    // Compares the prefix alone, since the whole 127 network is loopback.
    EXPECT_EQ(FirstAddress(buffer).rfind("127.", 0), 0u);
}
