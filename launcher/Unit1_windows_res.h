// Resource IDs shared by the window's code and its resource script.
#pragma once

// Glyph strips, one per size: OK, OK greyed, Cancel, Cancel greyed.
#define IDB_GLYPHS16 201
#define IDB_GLYPHS24 202
#define IDB_GLYPHS32 203
