// Graphics functions over a part's presentation space (ui/presspace.h): attribute calls
// forwarded as they are, RGB colour numbers built, recognised and taken apart, and lines.
// Every function whose first argument is a presentation space takes NIL there as the main
// window's (SetAppWindow():presSpace()). Arguments are counted: an explicit NIL is passed on,
// a missing argument is not.
#pragma once
#include "core/value.h"

namespace xb {

// The marker added to every RGB colour number: R + G*256 + B*65536 + kRgbMarker.
inline constexpr double kRgbMarker = 16777216;

Value GraError(Args a);          // ps:lastError()
Value GraSetColor(Args a);       // ps:setColor( [fg [, bg]] ), as many as were passed
Value GraSetAttrLine(Args a);    // ps:setAttrLine( [attrs] )
Value GraSetAttrMarker(Args a);  // ps:setAttrMarker( [attrs] )
Value GraSetAttrArea(Args a);    // ps:setAttrArea( [attrs] )
Value GraSetAttrString(Args a);  // ps:setAttrString( [attrs] )
Value GraSetFont(Args a);        // ps:setFont( [font] )
Value GraSegDrawMode(Args a);    // ps:drawMode( [mode] )

// {R, G, B [, ...]} to a colour number; the three components are clamped to 0..255 in the
// caller's array. NIL when the argument is no array of at least three numbers.
Value GraMakeRGBColor(const Value& components);
// A number of at least kRgbMarker.
bool GraIsRGBColor(const Value& v);
// A new array {R, G, B}, or NIL when the value is no RGB colour number.
Value GraGetRGBIntensity(const Value& colour);

// GraLine( ps, from, to ): a NIL start draws from the current position, the end of the
// previous line. Returns what the presentation space returns.
Value GraLine(Args a);

// Registers the functions by name for RoutineCall and code blocks; idempotent.
void registerGraFunctions();

}  // namespace xb
