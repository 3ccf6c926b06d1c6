#pragma once

// The windows name the Windows fonts "SimSun" and "微软雅黑". Where they are missing,
// fontconfig would draw Latin digits in one face and Chinese in another; instead both
// stand for an installed CJK face (serif and sans), which has Latin glyphs too.
// Call once, after the application object exists and before any window.
void InstallFontSubstitutions();
