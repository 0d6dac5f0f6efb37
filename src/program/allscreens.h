#pragma once

namespace program {

// Puts every screen of the program into the registry: the program itself
// and the tools that show its screens (the screenshot maker) use this one list.
void registerAllScreens();

} // namespace program
