#pragma once
#include <string>
#include <vector>

namespace qvaudio {

struct TrackInfo {
    std::string file;   // e.g. "title.ogg"
    std::string title;  // the track's name for the credits
    double seconds;     // loop length
};

// The six tunes in the order they are written.
std::vector<TrackInfo> track_list();

// Renders one tune by file name and writes it as Ogg Vorbis; false when
// the name is unknown or the file cannot be written.
bool write_track(const std::string& file, const std::string& path);

// Renders one tune as stereo float samples at 44100 Hz (one loop).
bool render_track(const std::string& file, std::vector<float>& left, std::vector<float>& right);

}  // namespace qvaudio
