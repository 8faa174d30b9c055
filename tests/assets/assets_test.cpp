// Checks the committed pictures, sounds, music and font, and that the
// generators still write the same bytes.
#include <dirent.h>
#include <ft2build.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vorbis/vorbisfile.h>
#include FT_FREETYPE_H

#include "decode.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using assets_test::Pic;
using assets_test::read_png;
using assets_test::slurp;

// Verifies shipped assets in two ways. The Pictures, Sound and Font tests decode the files under
// kData and check counts, sizes and content; the Generators tests run the external generator
// programs into a TempDir and compare their output with the committed files. check_set is the
// usual way into a picture folder: it validates the numbering and returns the decoded pictures, so
// a vector index equals the number in the file name, and expect_size then checks single entries.
// expect_same_tree does the byte comparison and counts files, so a run that compared too little
// fails as well.
const std::string kData = QV_DATA_DIR;
const std::string kGfx = kData + "/graphics";

// A folder that can't be opened gives an empty list rather than an error, so callers have to check
// for emptiness or an expected count.
std::vector<std::string> list_dir(const std::string& dir) {
    std::vector<std::string> out;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d)) {
            std::string n = e->d_name;
            if (n != "." && n != "..") out.push_back(n);
        }
        closedir(d);
    }
    // readdir promises no order. check_set matches names by position and expect_same_tree compares
    // whole lists, so both depend on this sort.
    std::sort(out.begin(), out.end());
    return out;
}

bool is_dir(const std::string& p) {
    struct stat st;
    return stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool is_file(const std::string& p) {
    struct stat st;
    return stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// A set folder: nothing but "00.png", "01.png", ... numbered from 0 without
// gaps, all names of one width, so byte order is number order.
std::vector<Pic> check_set(const std::string& rel) {
    std::string dir = kGfx + "/" + rel;
    std::vector<Pic> pics;
    EXPECT_TRUE(is_dir(dir)) << rel;
    std::vector<std::string> names = list_dir(dir);
    EXPECT_FALSE(names.empty()) << rel;
    // The first name sets the digit count for the whole folder: "00.png" has 6 characters, less 4
    // for ".png", which gives 2.
    size_t width = names.empty() ? 0 : names[0].size() - 4;
    for (size_t i = 0; i < names.size(); ++i) {
        char want[32];
        // With width 2, index 3 must be "03.png". A gap, a stray file or a name of another width
        // shifts the sorted list and shows up as a mismatch here.
        std::snprintf(want, sizeof want, "%0*zu.png", static_cast<int>(width), i);
        EXPECT_EQ(names[i], want) << "in " << rel;
        EXPECT_TRUE(is_file(dir + "/" + names[i])) << rel << "/" << names[i];
        Pic p = read_png(dir + "/" + names[i]);
        EXPECT_TRUE(p.ok) << rel << "/" << names[i] << " is not a readable PNG";
        // Unreadable pictures are kept as empty entries, so later indices still match the file
        // numbers.
        pics.push_back(p);
    }
    return pics;
}

void expect_size(const std::vector<Pic>& s, size_t i, int w, int h, const std::string& set) {
    // A fatal assertion leaves just this helper, not the calling test. It keeps the two lines
    // below from indexing past the end, and the caller carries on with its next check.
    ASSERT_LT(i, s.size()) << set;
    EXPECT_EQ(s[i].w, w) << set << " picture " << i;
    EXPECT_EQ(s[i].h, h) << set << " picture " << i;
}

TEST(Pictures, TileSetsHoldStripsOf32PixelFrames) {
    struct T {
        const char* set;
        size_t min;
    } sets[] = {{"tiles/land", 21}, {"tiles/river", 16}, {"tiles/sea", 2}, {"tiles/shoal", 26}, {"tiles/special", 3}};
    // The sizes are minimums, so a set may grow without touching this table.
    for (const T& t : sets) {
        std::vector<Pic> s = check_set(t.set);
        EXPECT_GE(s.size(), t.min) << t.set;
        for (size_t i = 0; i < s.size(); ++i) {
            EXPECT_EQ(s[i].h, 32) << t.set << " " << i;
            // A strip is frames side by side: a width of 64 is two frames and passes, while 48
            // leaves half a frame and fails.
            EXPECT_TRUE(s[i].w >= 32 && s[i].w % 32 == 0) << t.set << " " << i << " width " << s[i].w;
        }
    }
    // Trees and plain land are also the building underlay: single tiles.
    std::vector<Pic> land = check_set("tiles/land");
    expect_size(land, 2, 32, 32, "land");
    expect_size(land, 3, 32, 32, "land");
    std::vector<Pic> b = check_set("tiles/buildings");
    ASSERT_EQ(b.size(), 5u);
    for (size_t i = 0; i < 5; ++i) expect_size(b, i, 32, 32, "buildings");
}

TEST(Pictures, EveryUnitTypeHasItsSpritesAndPortrait) {
    std::vector<Pic> big = check_set("units/big");
    ASSERT_EQ(big.size(), 22u);
    for (size_t t = 0; t < big.size(); ++t) {
        EXPECT_GE(big[t].w, 80);
        EXPECT_LE(big[t].w, 110);
        EXPECT_GE(big[t].h, 80);
        EXPECT_LE(big[t].h, 110);
    }
    for (int t = 0; t < 22; ++t) {
        // Infantry: five health blocks of ten; Flamer: capture frames; Warhead Launcher: reloading look.
        size_t want = t == 0 ? 50 : (t == 2 ? 10 : (t == 12 ? 16 : 8));
        // Folder numbers are not padded, unlike the picture names: type 3 is "unit3". The two
        // checks after the loop rule out a folder past the last type and a padded duplicate of the
        // first.
        std::string rel = "units/unit" + std::to_string(t);
        std::vector<Pic> s = check_set(rel);
        EXPECT_EQ(s.size(), want) << rel;
        for (size_t i = 0; i < s.size(); ++i) expect_size(s, i, 32, 32, rel);
    }
    EXPECT_FALSE(is_dir(kGfx + "/units/unit22"));
    EXPECT_FALSE(is_dir(kGfx + "/units/unit00"));
}

TEST(Pictures, InterfaceSetsHaveTheirSizes) {
    std::vector<Pic> m = check_set("misc");
    EXPECT_GE(m.size(), 58u);
    // The indices are the picture numbers in the folder, so inserting or removing a picture in the
    // middle of the set breaks these lists.
    for (size_t i : {7, 8, 9, 13, 32, 36, 39, 44, 45, 46, 47, 48, 53, 54}) expect_size(m, i, 800, 600, "misc");
    for (size_t i : {14, 15, 16, 17}) expect_size(m, i, 40, 40, "misc");
    for (size_t i : {29, 30, 31, 42, 43}) expect_size(m, i, 32, 32, "misc");
    expect_size(m, 33, 230, 200, "misc");
    expect_size(m, 34, 165, 113, "misc");
    expect_size(m, 51, 80, 80, "misc");
    expect_size(m, 56, 50, 84, "misc");
    expect_size(m, 57, 50, 84, "misc");
    EXPECT_LE(m[41].w, 80);
    EXPECT_LE(m[50].w, 80);

    std::vector<Pic> s = check_set("stats");
    ASSERT_EQ(s.size(), 14u);
    for (size_t i : {0, 1, 9, 10}) expect_size(s, i, 160, 600, "stats");
    for (size_t i : {2, 11, 12, 13}) expect_size(s, i, 640, 24, "stats");

    EXPECT_GE(check_set("mouse").size(), 2u);
    std::vector<Pic> e = check_set("explosions/explode1");
    ASSERT_EQ(e.size(), 30u);
    for (size_t i = 0; i < e.size(); ++i) expect_size(e, i, 32, 32, "explode1");
    std::vector<Pic> n = check_set("explosions/nuke");
    ASSERT_EQ(n.size(), 27u);
    EXPECT_GE(n[1].w, 200);
    EXPECT_GE(n[1].h, 200);

    // These pictures lie directly in the graphics folder and are numbered from 1, so check_set,
    // which expects a folder numbered from 0, can't be used for them.
    for (int a = 1; a <= 3; ++a) {
        Pic p = read_png(kGfx + "/army" + std::to_string(a) + ".png");
        EXPECT_TRUE(p.ok && p.w == 80 && p.h == 80) << "army" << a;
    }
}

TEST(Sound, TheTwentyTwoEffectsArePcmWavs) {
    const char* names[22] = {"01_antiair.wav", "02_autogun.wav", "03_bombs.wav", "04_chopper.wav", "05_click.wav",
                             "06_engine.wav", "07_explosion.wav", "08_jet.wav", "09_march.wav", "10_mdtankfire.wav",
                             "11_missile.wav", "12_seaboat.wav", "13_tank.wav", "14_tankfire.wav", "15_tiledown.wav",
                             "16_torpedo.wav", "17_unitdown.wav", "18_explode2.wav", "19_win.wav", "20_defeat.wav",
                             "21_teleport.wav", "22_shothit1.wav"};
    // read_wav returns an empty vector on failure, so the one size check catches both unreadable
    // and near-empty effects.
    for (const char* n : names) EXPECT_GT(assets_test::read_wav(kData + "/sfx/" + n).size(), 100u) << n;
    // Counts every entry in the folder, so a file added without extending the list above fails
    // too.
    EXPECT_EQ(list_dir(kData + "/sfx").size(), 22u);
}

TEST(Sound, TheSixTunesDecodeAndLoop) {
    for (const char* n : {"title.ogg", "battlemenu.ogg", "crimson.ogg", "cobalt.ogg", "pine.ogg", "victory.ogg"}) {
        OggVorbis_File vf;
        ASSERT_EQ(ov_fopen((kData + "/" + n).c_str(), &vf), 0) << n;
        // Link -1 asks for the length of the whole stream in seconds.
        double secs = ov_time_total(&vf, -1);
        EXPECT_GE(secs, 25.0) << n;
        EXPECT_LE(secs, 65.0) << n;
        char buf[8192];
        int section = 0;
        long total = 0, r;
        double sum = 0;
        // The arguments ask for little-endian, 2-byte, signed samples, which is the layout the
        // byte assembly below relies on. A call may return less than a full buffer, so r has to be
        // used, not the buffer size.
        while ((r = ov_read(&vf, buf, sizeof buf, 0, 2, 1, &section)) > 0) {
            total += r;
            // Channels are summed together as they come interleaved. Bytes 0x00 0xC0 join to
            // 0xC000, which is -16384 as a signed value and adds -0.5.
            for (long i = 0; i + 1 < r; i += 2)
                sum += static_cast<int16_t>(static_cast<unsigned char>(buf[i]) | static_cast<unsigned char>(buf[i + 1]) << 8) / 32768.0;
        }
        // ov_read ends with 0 at the end of the stream and with a negative code on an error, so
        // the loop's last value tells the two apart.
        EXPECT_EQ(r, 0) << n << " has a decoding error";
        ASSERT_GT(total, 0) << n;
        // total counts bytes, so half of it is the number of samples. The mean must lie within
        // 0.002 of zero on a scale of -1 to 1.
        EXPECT_LT(std::fabs(sum / (total / 2)), 0.002) << n << " has a DC offset";
        ov_clear(&vf);
    }
}

TEST(Font, ShippedFontLoadsWithItsLicence) {
    EXPECT_TRUE(is_file(kData + "/rock.ttf.LICENSE"));
    FT_Library lib;
    ASSERT_EQ(FT_Init_FreeType(&lib), 0);
    FT_Face face;
    ASSERT_EQ(FT_New_Face(lib, (kData + "/rock.ttf").c_str(), 0, &face), 0);
    // Covers the 95 printable ASCII characters; glyph index 0 is FreeType's answer for a character
    // the font lacks.
    for (char c = ' '; c <= '~'; ++c) EXPECT_NE(FT_Get_Char_Index(face, static_cast<FT_ULong>(c)), 0u) << c;
    // The face goes first, because closing the library also destroys the faces still open in it.
    FT_Done_Face(face);
    FT_Done_FreeType(lib);
}

// Owns a fresh directory for one test and deletes it with its contents on scope exit, also when a
// fatal assertion returns early. An empty path() means creation failed, so tests check it before
// use.
class TempDir {
public:
    TempDir() {
        const char* base = std::getenv("TMPDIR");
        std::string tmpl = std::string(base ? base : "/tmp") + "/qv_assets_XXXXXX";
        // mkdtemp overwrites the X characters in place, so it needs a writable, null-terminated
        // copy.
        std::vector<char> b(tmpl.begin(), tmpl.end());
        b.push_back('\0');
        if (mkdtemp(b.data())) path_ = b.data();
    }
    ~TempDir() {
        if (!path_.empty()) std::system(("rm -rf '" + path_ + "'").c_str());
    }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// Every file below `rel` in the fresh output equals the committed one.
void expect_same_tree(const std::string& fresh, const std::string& committed, const std::string& rel, int& compared) {
    std::string f = fresh + "/" + rel, c = committed + "/" + rel;
    if (is_dir(f)) {
        // Comparing the listings first catches files that exist on one side alone; the loop below
        // walks just the fresh side.
        EXPECT_EQ(list_dir(f), list_dir(c)) << rel;
        for (const std::string& n : list_dir(f)) expect_same_tree(fresh, committed, rel + "/" + n, compared);
        return;
    }
    // EXPECT_TRUE on the comparison, rather than EXPECT_EQ, keeps binary contents out of the
    // failure message.
    EXPECT_TRUE(slurp(f) == slurp(c)) << rel << " differs from the committed file";
    ++compared;
}

TEST(Generators, RegeneratePicturesByteForByte) {
    TempDir tmp;
    ASSERT_FALSE(tmp.path().empty());
    std::string font = slurp(kData + "/rock.ttf");
    // The stream is a temporary, so the font is flushed and closed at the end of this statement,
    // before the generator starts.
    std::ofstream(tmp.path() + "/rock.ttf", std::ios::binary) << font;
    std::vector<std::string> sets = {"tiles/land", "tiles/river", "tiles/buildings", "units/unit0", "units/unit12",
                                     "stats", "mouse", "army1.png"};
#if !defined(__SANITIZE_ADDRESS__)
    // The title and menu backgrounds take most of the time, four times as long
    // sanitized: that build draws the text through the stats instead.
    sets.push_back("misc");
#endif
    std::string cmd = std::string("'") + QV_ARTGEN + "' '" + tmp.path() + "'";
    for (const std::string& s : sets) cmd += " " + s;
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    int compared = 0;
    // The comparison starts at the requested sets, so committed folders that were not regenerated
    // don't count as missing.
    for (const std::string& s : sets) expect_same_tree(tmp.path() + "/graphics", kGfx, s, compared);
    // Guards against a run that compares almost nothing. Even without misc, the counts required
    // above give at least 125 files: 21 land, 16 river, 5 buildings, 50 and 16 unit pictures, 14
    // stats, 2 mouse and 1 army.
    EXPECT_GT(compared, 100);
}

TEST(Generators, RegenerateSoundsByteForByte) {
    TempDir tmp;
    ASSERT_FALSE(tmp.path().empty());
    std::string cmd = std::string("'") + QV_AUDIOGEN + "' '" + tmp.path() + "' --sfx";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    // A second run into the same directory adds one tune next to the effects.
    cmd = std::string("'") + QV_AUDIOGEN + "' '" + tmp.path() + "' --track victory.ogg";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    int compared = 0;
    expect_same_tree(tmp.path(), kData, "sfx", compared);
    expect_same_tree(tmp.path(), kData, "victory.ogg", compared);
    // 22 effects and the one tune.
    EXPECT_EQ(compared, 23);
}

}  // namespace
