#pragma once

#include <QString>

// What a copy of the list is before any password is tried: one that no
// password can open (damaged) is never asked about again, and one a newer
// release of Vellamar saved is left for that release.
namespace CopyInspection {

enum class State { Openable, Damaged, Newer };

struct Found {
    State state = State::Openable;
    QString why; // Damaged, Newer: for the user
};

// A vault by its header and length, a list file by its length.
Found inspect(const QString& path);

} // namespace CopyInspection
