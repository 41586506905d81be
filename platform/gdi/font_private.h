// Font files added with AddFontResourceExA, as a fontconfig font set that
// matching and enumeration consult beside the installed fonts.
#pragma once

#include <fontconfig/fontconfig.h>

namespace gdi {

// The fonts of the added files (only the enumerable ones when asked for
// enumeration), or null when there are none. FreeType lock held; the set
// stays valid until the lock is released.
FcFontSet* PrivateFontSet(bool forEnumeration);

}  // namespace gdi
