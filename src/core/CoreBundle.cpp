// Keeps every subsystem library non-empty while it has no sources of its own yet.
namespace {
[[maybe_unused]] const int bundleAnchor = 0;
}
