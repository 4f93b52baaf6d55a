#pragma once
// The bitmaps the shaded task list is skinned with: its column header and its
// two scroll bars. Each is drawn here once at its fixed size; the stretched
// pieces are one pixel along the direction they are stretched in.

#include <QPixmap>

namespace toolkit {

inline constexpr int kSkinCorner = 162;      // 11 x 11, where the two bars meet
inline constexpr int kSkinDownArrow = 163;   // 12 x 26
inline constexpr int kSkinVTrack = 164;      // 12 x 1, stretched down the bar
inline constexpr int kSkinVThumb = 165;      // 12 x 26
inline constexpr int kSkinTopCap = 166;      // 12 x 11, top of the vertical bar
inline constexpr int kSkinUpArrow = 167;     // 12 x 26
inline constexpr int kSkinHeaderRight = 168; // 2 x 12, right edge of a column title
inline constexpr int kSkinHeaderStrip = 169; // 1 x 12, stretched along the header
inline constexpr int kSkinHeaderLeft = 170;  // 2 x 12, left edge of a column title
inline constexpr int kSkinHThumb = 171;      // 26 x 12
inline constexpr int kSkinLeftArrow = 172;   // 26 x 12
inline constexpr int kSkinRightArrow = 173;  // 26 x 12
inline constexpr int kSkinHTrack = 174;      // 1 x 12, stretched along the bar

// The skin bitmap with that id; a null pixmap for an unknown id.
QPixmap ShadedSkin(int id);

} // namespace toolkit
