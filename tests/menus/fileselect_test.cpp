// The file selector: folders and filtered files of a real folder, moving
// between folders, and what check hands back.
#include "menus/fileselect.h"

#include <algorithm>

#include "testdir.h"
#include "widget_fixture.h"

namespace {

class FileSelect : public widgettest::WidgetTest {
protected:
    TempFolder dir_;

    void SetUp() override {
        WidgetTest::SetUp();
        // The names cover an extension in capitals, one outside the filters, a hidden file, and a
        // visible and a hidden folder.
        for (const char* f : {"X.MAP", "x.txt", "b.ai", ".hidden.map", "sub/in.map", ".git/c.map"})
            write_file(dir_.path(f), "1");
    }
    static std::vector<std::string> rows(const _listbox& l) {
        std::vector<std::string> out;
        for (int r = 0; r < l.size(); ++r) out.push_back(l.getname(r));
        return out;
    }
    static int row(const _listbox& l, const std::string& name) {
        const std::vector<std::string> r = rows(l);
        // A name that isn't listed gives the number of rows, one past the last.
        return int(std::find(r.begin(), r.end(), name) - r.begin());
    }
    std::string folder() const { return dir_.path().string() + "/"; }
};

TEST_F(FileSelect, ListsFoldersAndTheFilesThatPassTheFilter) {
    _fileselect fs;
    fs.init("Choose a map", "map;ai");
    fs.changedir(dir_.path().c_str());
    EXPECT_EQ(fs.path, folder());
    // The parent entry comes first and .git is left out. Among the files the extension matches in
    // either case, and capitals sort before small letters, so X.MAP precedes b.ai.
    EXPECT_EQ(rows(fs.dir), (std::vector<std::string>{"..", "sub"}));
    EXPECT_EQ(rows(fs.file), (std::vector<std::string>{"X.MAP", "b.ai"}));

    // With no title and no filter x.txt is listed too, but .hidden.map still isn't.
    fs.init(nullptr, "");
    fs.changedir(dir_.path().c_str());
    EXPECT_EQ(rows(fs.file), (std::vector<std::string>{"X.MAP", "b.ai", "x.txt"}));
    mouse_at(0, 0, 0);
    fs.check();
    for (const drawthing& d : recording_kit::queued(DRAW_TEXT)) EXPECT_NE(d.y, 60) << d.str;  // no title line
}

TEST_F(FileSelect, ChoosingAFolderShowsItAtOnceAndUpGoesBack) {
    _fileselect fs;
    fs.init("Choose a map", "map");
    fs.changedir(dir_.path().c_str());
    // setsel marks the row; the folder is entered by the next check(), which refreshes the file
    // list in the same call.
    fs.dir.setsel(row(fs.dir, "sub"));
    mouse_at(0, 0, 0);
    EXPECT_EQ(fs.check(), "/NOTHING YET/");
    EXPECT_EQ(fs.path, folder() + "sub/");
    EXPECT_EQ(rows(fs.file), std::vector<std::string>{"in.map"});
    fs.dir.setsel(row(fs.dir, ".."));
    fs.check();
    EXPECT_EQ(fs.path, folder());
}

TEST_F(FileSelect, OkHandsBackTheChosenFileOnlyWithOneChosen) {
    _fileselect fs;
    fs.init("Choose a map", "map;ai");
    fs.changedir(dir_.path().c_str());
    // The answer on the release is the one that counts, so the result of the press is dropped.
    auto click = [&](int x, int y) {
        mouse_at(x, y, 1);
        fs.check();
        mouse_at(x, y, 0);
        return fs.check();
    };
    EXPECT_EQ(click(550, 420), "/NOTHING YET/");  // OK without a file
    fs.file.setsel(row(fs.file, "b.ai"));
    EXPECT_EQ(click(550, 420), folder() + "b.ai");
    EXPECT_EQ(click(90, 420), "/CANCEL/");
}

TEST_F(FileSelect, AFolderPastTheLengthLimitIsNotEntered) {
    // Each name is short enough for common file systems, so the folder can be created, but
    // together they add 321 characters to the path. The selector must then keep both its old path
    // and its old listing.
    const std::string deep = std::string(200, 'd') + "/" + std::string(120, 'e');
    std::filesystem::create_directories(dir_.path() / deep);
    _fileselect fs;
    fs.init("Choose", "map");
    fs.changedir(dir_.path().c_str());
    fs.changedir(deep.c_str());
    EXPECT_EQ(fs.path, folder());
    EXPECT_EQ(rows(fs.file), std::vector<std::string>{"X.MAP"});
}

}  // namespace
