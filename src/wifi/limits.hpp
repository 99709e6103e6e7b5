#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>

// Every bound the Wi-Fi server puts on what devices send and on what it keeps.
namespace kuvela::wifi::limits {

// Reading one request.
inline constexpr std::size_t kReadChunk = 4096;
inline constexpr std::size_t kMaxHead = 65535;
inline constexpr std::size_t kMaxBody = 4194304;

// What each route reads of a body; a larger one is refused before it is read.
// A join carries a code and a device name, a sign-in an identifier, five
// hashes and a device name: a few hundred bytes. A change carries one record,
// a few kilobytes even with long notes.
inline constexpr std::size_t kMaxJoinBody = 1024;
inline constexpr std::size_t kMaxSignInBody = 4096;
inline constexpr std::size_t kMaxChangeBody = 1048576;

// Bodies held and parsed at once, across all connections. A parsed body takes
// many times its text (tens of bytes per value, whatever the value's size),
// so what a parse may take is estimated from the text first and reserved.
// Bodies up to kSmallBody are read without a reservation: with every
// connection in use they still hold only a few megabytes.
inline constexpr std::size_t kSmallBody = 65536;
inline constexpr std::size_t kBodyBytesAtOnce = 16 * 1048576;
inline constexpr std::size_t kParseBytesAtOnce = 48 * 1048576;
// Upper bound of what one JSON value costs once parsed: its slot in the
// enclosing object or array, and its own allocation.
inline constexpr std::size_t kParsedBytesPerValue = 192;
// How long a request waits for its share before the device is asked to retry.
inline constexpr auto kBudgetWait = std::chrono::seconds(5);
// After answering without reading a body: how much of it, and for how long,
// is read and dropped so that the answer reaches the device.
inline constexpr std::size_t kMaxDiscarded = 65536;
inline constexpr auto kDiscardDeadline = std::chrono::milliseconds(500);

// Time a device may take: per read or write, to send its whole head, and to
// send its whole request. The head comes in one or two packets from any real
// client; only the body of a large change may need longer on poor Wi-Fi.
inline constexpr int kSocketTimeoutMs = 5000;
inline constexpr auto kHeadDeadline = std::chrono::seconds(10);
inline constexpr auto kRequestDeadline = std::chrono::seconds(20);

// Connections. Beyond the total, new ones wait in the listen backlog; beyond
// an address's share, its new ones are closed at once, so that one device
// cannot hold every connection the others need.
inline constexpr std::size_t kMaxConnections = 128;
inline constexpr std::size_t kMaxConnectionsPerAddress = 16;
// The accept loop looks at the running flag at least this often, and waits
// this long after the system refused a connection (descriptors exhausted).
inline constexpr int kAcceptPollMs = 30;
inline constexpr int kAcceptFailurePauseMs = 60;

// JSON documents: records and profiles are flat, and every JSON operation of
// the library recurses once per level.
inline constexpr int kMaxNesting = 64;

// Changes. An operation id is a UUID (36 characters); the bound leaves room
// for other id forms while keeping the duplicate list small. Versions stay
// within the page's exact integer range.
inline constexpr std::size_t kMaxOpUuidLength = 128;
inline constexpr std::size_t kMaxAppliedOpUuids = 1000;
inline constexpr std::uint64_t kMaxVersion = std::uint64_t{1} << 53;

// Sessions.
inline constexpr std::int64_t kSessionLifetimeMs = 86400000;
inline constexpr std::int64_t kSessionIdleMs = 300000;
inline constexpr std::size_t kMaxDeviceLabel = 80;
// Open sessions of one account: a phone, a tablet and a computer, and one
// more while a device signs in again. A further sign-in ends the oldest.
inline constexpr std::size_t kMaxSessionsPerAccount = 4;

// Failed sign-ins and joins.
inline constexpr std::int64_t kAttemptWindowMs = 15 * 60 * 1000;
inline constexpr std::size_t kMaxFailuresPerIdentifier = 5;
inline constexpr std::size_t kMaxFailuresPerAddress = 20;

}  // namespace kuvela::wifi::limits
