#pragma once

class QByteArray;
class QLockFile;
class QString;

// Saving a file so that a crash, a full disk or another copy saving at the same moment never leaves it
// half written: the lock every Qt program takes before saving it, and the new content put in its place
// in one step. POSIX calls; Qt Core for the paths and the lock.
namespace posix {

// Takes the lock, taking over one that nobody saving holds any more (its owner ended, a crash left it
// empty, or it is older than any save). False when another running program keeps it past half a second.
bool takeSaveLock(QLockFile& lock);

// The file that a save replaces: the path itself, or the end of the links it is, so that the links stay
// links. Empty for a loop of links.
QString finalTarget(const QString& path);

// Whether a save may replace what stands at the path: nothing, or a plain file (not a folder, a device
// or a pipe).
bool replaceable(const QString& path);

// Puts the content in place of the file in one step: a new file beside it, written whole and flushed to
// the disk, then renamed over it. The new file keeps the old one's permissions, and a date that Qt can
// tell from the old one's. False on any failure, which removes the new file and leaves the old one.
bool replaceFile(const QString& path, const QByteArray& content);

} // namespace posix
