#pragma once

// How the reader starts the web engine of its browsers. Call before the application object is
// made: the engine reads these settings once, when it starts.

// Software drawing, one renderer process, the engine's helper processes kept to those the pages
// need, and its sandbox off only when the process runs as root. What the user set stands.
void ChooseWebEngineDefaults();
