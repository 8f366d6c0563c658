/*
 * Checks the small conversions and calls under the socket layer: errno and resolver results to
 * Winsock codes, inet_addr with its old number forms, and the raised limit for open files. The
 * first three are tables or single values run through pure functions; the last one changes the
 * test process itself.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cerrno>
#include <netdb.h>
#include <sys/resource.h>

#include "platform/fd_limit.h"
#include "platform/socket_calls.h"
#include "platform/winsock_errors.h"

using namespace platform;

TEST(WinsockErrors, ErrnoValuesMapToWinsockCodes) {
    // Several errno values share a code: EAGAIN and EINPROGRESS both mean "would block", EPIPE and
    // ECONNABORTED both an aborted connection.
    const struct {
        int error;
        int code;
    } cases[] = {
        {0, 0},
        {EAGAIN, WSAEWOULDBLOCK},
        {EINPROGRESS, WSAEWOULDBLOCK},
        {EINVAL, WSAEINVAL},
        {EBADF, WSAENOTSOCK},
        {EADDRNOTAVAIL, WSAEADDRNOTAVAIL},
        {ECONNABORTED, WSAECONNABORTED},
        {EPIPE, WSAECONNABORTED},
        {ECONNRESET, WSAECONNRESET},
        {ETIMEDOUT, WSAETIMEDOUT},
        {ECONNREFUSED, WSAECONNREFUSED},
        {EHOSTUNREACH, WSAEHOSTUNREACH},
        {ENETUNREACH, WSAENETUNREACH},
        {EMFILE, WSAEMFILE},
        {ENOTCONN, WSAENOTCONN},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(WinsockErrorFromErrno(c.error), c.code) << "errno " << c.error;
    }
    // Pins the numbers themselves, since the table would also pass if a constant had the wrong
    // value.
    EXPECT_EQ(WSAECONNREFUSED, 10061);
    EXPECT_EQ(WSAHOST_NOT_FOUND, 11001);
}

TEST(WinsockErrors, ResolverResultsMapToWinsockCodes) {
    EXPECT_EQ(WinsockErrorFromResolver(0), 0);
    EXPECT_EQ(WinsockErrorFromResolver(EAI_NONAME), WSAHOST_NOT_FOUND);
    EXPECT_EQ(WinsockErrorFromResolver(EAI_AGAIN), WSATRY_AGAIN);
    EXPECT_EQ(WinsockErrorFromResolver(EAI_FAIL), WSANO_RECOVERY);
}

TEST(InetAddr, AcceptsTheDottedFormsAndRejectsTheRest) {
    // Worked rows: 513 is 2 * 256 + 1 and fills the last two bytes as 2.1; 16909060 is 0x01020304;
    // 010 is octal for 8, while 09 is no octal number and is rejected. Text after a space is
    // ignored, but a letter right after the number is not.
    const struct {
        const char* text;
        const char* dotted; // nullptr: rejected
    } cases[] = {
        {"192.168.1.10", "192.168.1.10"},
        {"127.0.0.1", "127.0.0.1"},
        {"0.0.0.0", "0.0.0.0"},
        {"10.1.513", "10.1.2.1"}, // the last part fills the remaining bytes
        {"127.1", "127.0.0.1"},
        {"16909060", "1.2.3.4"},
        {"0x7f.0.0.01", "127.0.0.1"}, // hexadecimal and octal parts
        {"010.0.0.1", "8.0.0.1"},
        {"1.2.3.4 trailing", "1.2.3.4"},
        {"300.1.1.1", nullptr},
        {"1.2.3.256", nullptr},
        {"1.2.3.4.5", nullptr},
        {"1..2.3", nullptr},
        {"1.2.3.", nullptr},
        {"09.1.1.1", nullptr},
        {"", nullptr},
        {" 1.2.3.4", nullptr},
        {"1.2.3.4x", nullptr},
        {"255.255.255.255", nullptr}, // indistinguishable from the failure, as on Winsock
    };
    for (const auto& c : cases) {
        const std::uint32_t got = platform::inet_addr(c.text);
        if (!c.dotted) {
            EXPECT_EQ(got, kInvalidAddress) << '"' << c.text << '"';
            continue;
        }
        in_addr a{};
        // The result goes into s_addr unchanged, so inet_addr must deliver it in network byte
        // order.
        a.s_addr = got;
        EXPECT_STREQ(inet_ntoa(a), c.dotted) << '"' << c.text << '"';
    }
}

TEST(FileLimit, SoftLimitIsRaisedToTheHardLimit) {
    // The raised limit stays in force for the rest of the test program.
    const long limit = RaiseFileLimit();
    rlimit now{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &now), 0);
    EXPECT_EQ(now.rlim_cur, now.rlim_max);
    // Without a hard limit there is no definite number to compare the returned long with.
    if (now.rlim_max != RLIM_INFINITY) {
        EXPECT_EQ(static_cast<rlim_t>(limit), now.rlim_cur);
    }
}
