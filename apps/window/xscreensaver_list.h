// Puts glasspane on the X screensaver's list of hacks: the `programs:` resource of the user's
// ~/.xscreensaver. The screensaver takes its list from that file (or, while there is none, from
// its own defaults), never from the settings files of the hacks it did not ship, so a hack of
// one's own is on the list only once that resource names it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace glasspane::window {

// The entry glasspane adds: its name as the settings program lists it (quoted, so that it is not
// capitalised as a GL hack would be), then the command the screensaver runs.
inline constexpr std::string_view XscreensaverEntry = "\"Glasspane\" glasspane --root";

// Whether an entry of a programs list runs glasspane, enabled or not.
bool entryRunsGlasspane(std::string_view entry);

struct ProgramsListChange {
    bool alreadyThere = false;
    std::string text;  // the file's new text (empty when already there)
};

// The user's file with glasspane's entry added to its programs list, every other line kept as it
// was. `userFile` is the file's text, or none when there is no file yet; `systemDefaults` the
// screensaver's own resource file, whose list a new programs list starts from, so that no hack
// is lost. None when a list is needed from the defaults and they hold none.
std::optional<ProgramsListChange> addGlasspaneToPrograms(std::optional<std::string_view> userFile,
                                                         std::string_view systemDefaults);

// The whole command: reads ~/.xscreensaver (or the screensaver's defaults), writes the new file
// beside it and renames it into place, so that a failure leaves the file as it was. Prints one
// line of what it did; returns the exit code.
int addToXscreensaver();

}  // namespace glasspane::window
