#pragma once

#include <string>

// Test media, made on first request with the encoder beside the test program from lavfi
// sources (a second or less each) into the test's temporary folder.
//   "av.mp4"        640x360, 25 fps, H.264 + AAC, 0.5 s
//   "long.mp4"      1280x720, H.264 + AAC, 30 s (takes the encoder a while)
//   "faststart.mp4" 640x360, H.264 + AAC, 4 s, index at the front
//   "audio.m4a"     AAC only
//   "cover.mp3"     MP3 with a 300x300 cover picture
//   "rotated.mp4"   phone style, display matrix rotation -90
//   "ten.mp4"       10-bit H.264 (yuv420p10le)
//   "na.mkv"        Matroska without stream bit rate or duration
//   "ntsc.mp4"      30000/1001 fps
//   "portrait.mp4"  1080x1920
//   "fullhd.mp4"    1920x1080, 25 fps, high bit rate, AAC 192k, 1 s
//   "wide.mp4"      1920x800, high bit rate, AAC
//   "w<N>.mkv"      one frame N pixels wide (any N), 16 high
//   "text.txt"      a text file
class MediaFactory final {
public:
    static std::string Make(const std::string& name);
    // A copy of a made file under another name (blanks, quotes, "$", Chinese ...).
    static std::string CopyAs(const std::string& name, const std::string& copyName);
};
