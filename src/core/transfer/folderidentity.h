#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

// Whether a folder lies inside another, told by what the system knows the
// folders as rather than by their names: a link, a bind mount or any other
// second name of a folder leads to the same folder.
namespace FolderIdentity {

// The folder at path as the system knows it: its device and its number
// there (links followed). Nothing where the system tells no such thing
// (on Windows the names are compared instead) or path cannot be reached.
struct Id {
    quint64 device = 0;
    quint64 inode = 0;
    friend bool operator==(const Id&, const Id&) = default;
};
std::optional<Id> of(const QString& path);

// Whether folder is outer or lies inside it at any depth, however either
// is reached. A folder not made yet stands where its nearest existing
// folder above it stands.
bool isWithin(const QString& folder, const QString& outer);

} // namespace FolderIdentity
