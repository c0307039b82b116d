// The closing flags of every component singleton type, so that one application-quit notice
// reaches them all and a new engine (a new run) clears them again.
#pragma once

namespace Kavro {

class KSingletonState {
public:
    // Registers a type's flag; called once per singleton type.
    static void Track(bool* appIsClosing);
    // Sets every tracked flag (the application is quitting).
    static void MarkClosing();
};

} // namespace Kavro
