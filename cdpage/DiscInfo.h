#pragma once
// The disc in the control's current drive as the lookups see it: its table
// of contents read through the control.

#include "disclookup/DiscIdentity.h"
#include "wrappers/CTrakkon.h"

// Empty (no tracks) without a readable disc.
disclookup::DiscToc DiscTocOf(const CTrakkon& control);
