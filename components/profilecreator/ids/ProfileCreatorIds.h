/*
 * Identifies the WMV profile-creator control to the automation layer: the class, ProgID and
 * type-library identities that the component's export table registers, and the dispatch numbers
 * that the control's Invoke and its list objects switch on.
 */
#pragma once
// Identities and dispatch identifiers of the WMV profile-creator control.

#include "platform/automation/Guid.h"
#include "platform/automation/Unknown.h"

namespace profilecreator {

inline constexpr automation::CLSID CLSID_ProfileCreator =
    automation::MakeGuid("{AEDF0925-71C2-429E-BC54-B14F26FEAAD0}");
inline constexpr const char* kProgId = "PROFILECREATOR.ProfileCreatorCtrl.1";
inline constexpr automation::Guid LIBID_ProfileCreator =
    automation::MakeGuid("{3B6E1C52-9A0D-4F27-8E41-D2C75A09B6E3}");

namespace dispid {
// Properties: list objects.
inline constexpr automation::DISPID VideoCodecs = 1;
inline constexpr automation::DISPID AudioCodecs = 2;
inline constexpr automation::DISPID AudioFormats = 3;
inline constexpr automation::DISPID Languages = 5;
// Methods.
inline constexpr automation::DISPID AddAudioStream = 7;
inline constexpr automation::DISPID SaveProfile = 8;
inline constexpr automation::DISPID AddVideoStream = 9;
inline constexpr automation::DISPID CodecAllowsVbr = 10;

// Members of every list object.
inline constexpr automation::DISPID ListCount = 1;
inline constexpr automation::DISPID ListIndexOfName = 2;
inline constexpr automation::DISPID ListNameAt = 3;
} // namespace dispid

} // namespace profilecreator
