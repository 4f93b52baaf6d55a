#pragma once
// The program's button icons and tab images, drawn in code in one flat look
// (dark-blue outlines, a few plain fills). Every icon is vector drawing made
// at the pixel size asked for, so it is sharp at 16 and 24 pixels and at any
// device pixel ratio; a disabled icon takes the style's disabled rendering.

#include <QIcon>
#include <QList>

namespace toolkit {

// Icon resource ids.
inline constexpr int kIconCdStart = 157;       // the rip page's Start
inline constexpr int kIconCdCancel = 158;      // the rip page's Cancel
inline constexpr int kIconBrowse = 159;        // browse for a folder or file
inline constexpr int kIconSettings = 160;      // advanced settings
inline constexpr int kIconStart = 175;         // start a conversion
inline constexpr int kIconAddVideo = 176;      // add video files
inline constexpr int kIconCancel = 177;        // cancel a conversion
inline constexpr int kIconAddAudio = 185;      // add audio files
inline constexpr int kIconRemove = 186;        // remove from a list
inline constexpr int kIconTips = 220;          // show tips
inline constexpr int kIconPreview = 221;       // open the source to look at
inline constexpr int kIconCreateProfile = 224; // create a profile
// The rip page's other buttons.
inline constexpr int kIconRefresh = 300;
inline constexpr int kIconPlay = 301;
inline constexpr int kIconPause = 302;
inline constexpr int kIconStop = 303;
inline constexpr int kIconAddTrack = 304;
inline constexpr int kIconHelp = 305;

// The icon with that id; a null icon for an unknown id.
QIcon Icon(int resourceId);
// Every id Icon knows.
QList<int> IconIds();
// Image index of the tab image strip (one per page of the main window, in
// tab order); a null icon past its end.
QIcon TabImage(int index);
inline constexpr int kTabImageCount = 4;

} // namespace toolkit
