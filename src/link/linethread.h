#pragma once
// Whether the caller runs on the user-interface thread (the application's).
// A line may also live in a worker thread of its own: its waits then block
// that thread only, and leave the windows' input, the wait state and the
// session's LastReply alone.
namespace comm {

bool onUserInterfaceThread();

} // namespace comm
