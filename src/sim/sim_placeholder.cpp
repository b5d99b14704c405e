// Keeps the simulator library non-empty while it has no other sources.
namespace kvt::sim {
int simLibraryVersion() { return 1; }
}  // namespace kvt::sim
