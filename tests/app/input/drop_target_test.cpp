/*
 * Drives the application's drop target with dropped files, links and SDL events, and checks which
 * file the frame step is then asked to open. A dropped link goes through the fake web client,
 * which hands out the bytes a test has put in its body and notes each request. The result is read
 * back from two places, the pending drop in the frame state and the warnings the modal dialogs
 * were asked to show; reading either empties it, so a later check in the same test sees only what
 * came since. Program and write folders point into a temporary directory while a fixture test
 * runs.
 */
#include "tests/support/temp_files.h"
#include "app/input/drop_target.h"

#include <gtest/gtest.h>

#include <strings.h>
#include <sys/stat.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/input/input_queries.h"
#include "comms/core/cio.h"
#include "comms/core/image_codecs.h"
#include "comms/core/namedbuffer.h"
#include "platform/wininet/wininet.h"
#include <SDL.h>
#include <cstring>
#include <functional>
#include "app/startup/app_main.h"
#include "tests/support/modal_answers.h"
#include "ui/kit/localized_text.h"
#include "tests/comms/core/window_fixture.h"

namespace {

// Serves fixed bytes for every link and records what was asked.
class FakeWeb : public wininet::WebClient {
public:
    // Requests read this string directly through their pointer to the client, so a test sets it
    // before the drop and leaves it alone while the download runs.
    std::string body;
    // Makes Open return null, but only after the request has been noted, so refused links still
    // count in urls.
    bool fail = false;
    std::vector<std::string> urls, agents, headers;
    std::vector<wininet::DWORD> flags;
    // Called after every chunk read (to press Escape mid-download).
    std::function<void(int)> onChunk;

    class Request : public wininet::WebRequest {
    public:
        Request(FakeWeb* web) : web_(web) {}
        // Copies the next piece of the body, at most size bytes. The end is no failure: once
        // offset_ reaches the body's size the call still returns true, with *read at 0. An empty
        // body gives that answer on the first read.
        bool Read(void* buffer, wininet::DWORD size, wininet::DWORD* read) override {
            size_t n = std::min<size_t>(size, web_->body.size() - offset_);
            std::memcpy(buffer, web_->body.data() + offset_, n);
            offset_ += n;
            *read = wininet::DWORD(n);
            // The count is raised before the call, so the first chunk is number 1. The empty read
            // at the end is reported too.
            if (web_->onChunk) web_->onChunk(++chunks_);
            return true;
        }

    private:
        FakeWeb* web_;
        size_t offset_ = 0;
        int chunks_ = 0;
    };

    std::unique_ptr<wininet::WebRequest> Open(const std::string& url, const std::string& agent,
                                              const std::string& header, wininet::DWORD flag) override {
        urls.push_back(url);
        agents.push_back(agent);
        headers.push_back(header);
        flags.push_back(flag);
        if (fail) return nullptr;
        return std::make_unique<Request>(this);
    }
};

// A stand-in TGA writer: a tiny header with the size.
class FakeTga : public comms::cIO::ImageCodec {
public:
    bool Decode(comms::NamedBuffer&, comms::cImage&) override { return false; }
    bool Encode(const comms::cImage& image, comms::NamedBuffer& out) override {
        out.WriteString("TGA");
        out.WriteInt(image.width);
        out.WriteInt(image.height);
        return true;
    }
};

// One open request as the frame state held it; y counts upwards from the bottom of the window.
struct Opened {
    std::string path;
    float x, y;
};

// The drop target's open request is the frame step's (taken here as it
// stands, then forgotten); its warning is the real modal dialog, answered.
class DropTarget : public testing_support::WindowFixture {
protected:
    // Gives one entry or none, as the frame state has room for a single pending drop. Clearing
    // dropPending makes a second call come back empty.
    std::vector<Opened> Taken() {
        app::FrameState& f = app::Frame();
        std::vector<Opened> out;
        if (f.dropPending) out.push_back({f.dropFile, f.dropPos[0], f.dropPos[1]});
        f.dropPending = false;
        return out;
    }
    std::vector<std::string> Warnings() {
        std::vector<std::string> out = answers.asked;
        answers.asked.clear();
        return out;
    }

    void SetUp() override {
        WindowFixture::SetUp();
        const std::string dirMade = testing_support::MakeTempDir("quil_drop");
        ASSERT_FALSE(dirMade.empty());
        const char* dir = dirMade.c_str();
        root = dir;
        mkdir((root + "/prog").c_str(), 0777);
        mkdir((root + "/user").c_str(), 0777);
        mkdir((root + "/user/Temp").c_str(), 0777);
        // Both folders are saved before they are changed, as TearDown puts them back from these
        // strings.
        savedFolder = comms::cIO::GetProgramFolder().text;
        savedWrite = comms::cIO::GetWriteFolder().text;
        comms::cIO::DefaultSource()->SetFolder(comms::cIO::FullPath((root + "/prog").c_str()).text);
        comms::cIO::SetWriteFolder(comms::cIO::FullPath((root + "/user").c_str()).text);
        bool haveTga = false;
        for (const auto& e : comms::cIO::GetImageCodecs())
            if (strcasecmp(e.key.c_str(), "tga") == 0) haveTga = true;
        if (!haveTga) comms::cIO::AddImageCodec("Tga", new FakeTga);
        wininet::SetClient(&web);
        app::ResetFrameState();
        app::ResetDropState();
    }
    void TearDown() override {
        wininet::SetClient(nullptr);
        comms::cIO::DefaultSource()->SetFolder(savedFolder.c_str());
        comms::cIO::SetWriteFolder(savedWrite.c_str());
        std::system(("rm -rf '" + root + "'").c_str());
        app::ResetInputQueryState();
        app::ResetFrameState();
        WindowFixture::TearDown();
    }
    // Drops a text with no files, the way a link arrives, and expects S_OK whatever becomes of the
    // link: refusals and failed downloads show only in Taken() and Warnings().
    void DropText(const std::string& text, ole::POINTL at = {}) {
        ole::DropData data;
        data.text = text;
        data.hasText = true;
        ole::DWORD effect = 1;
        EXPECT_EQ(app::GetDropTarget().Drop(&data, 0, at, &effect), ole::S_OK);
    }
    // Encodes a 4 x 3 RGBA picture with the real PNG codec, so that a download has true picture
    // data to decode.
    static std::string PngBytes() {
        comms::cImage image;
        image.Create(comms::cImage::Rgba8, 4, 3, 1, 1);
        comms::cCodecPng png;
        comms::NamedBuffer out;
        EXPECT_TRUE(png.Encode(image, out));
        return std::string(out.Data(), size_t(out.Size()));
    }

    testing_support::ModalAnswers answers{{1}};
    FakeWeb web;
    std::string root, savedFolder, savedWrite;
};

TEST(DropLinks, QueryCutAndExtension) {
    const struct {
        const char* link;
        const char* cut;
        const char* extension;
    } cases[] = {
        {"http://a.com/p/Photo.PNG?x=1&y=2", "http://a.com/p/Photo.PNG", "PNG"},
        {"http://a.com/v1.2/picture", "http://a.com/v1.2/picture", ""},
        {"http://a.com/dir.d\\name.tar.jpg", "http://a.com/dir.d\\name.tar.jpg", "jpg"},
        {"http://a.com/x.png?q=a.b/c.gif", "http://a.com/x.png", "png"},
        {"", "", ""},
    };
    // The query goes first, then the extension is sought in the last path part. In
    // "x.png?q=a.b/c.gif" the uncut link would give "gif", and in "v1.2/picture" the only dot of
    // the path belongs to a folder, so the extension is empty. A backslash ends a folder name as
    // well.
    for (const auto& c : cases) {
        comms::cStr cut = app::CutLinkQuery(c.link);
        EXPECT_STREQ(cut.c_str(), c.cut);
        EXPECT_STREQ(app::LinkExtension(cut.c_str()).c_str(), c.extension) << c.link;
    }
    EXPECT_TRUE(app::IsImageExtension("PNG"));
    EXPECT_TRUE(app::IsImageExtension("png"));
    EXPECT_FALSE(app::IsImageExtension("html"));
    EXPECT_FALSE(app::IsImageExtension(""));
}

TEST_F(DropTarget, OnlyTheFirstOfSeveralFilesOpensAtTheDropPoint) {
    ole::DropData data;
    const std::string longName = "/tmp/" + std::string(300, 'n') + ".qx";  // past 260 characters
    data.files = {longName, "/tmp/b.qx", "/tmp/c.qx"};
    ole::DWORD effect = 1;
    // Screen (150, 240) is client (100, 200) of the window at (50, 40).
    EXPECT_EQ(app::GetDropTarget().Drop(&data, 0, {150, 240}, &effect), ole::S_OK);
    const std::vector<Opened> opened = Taken();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].path, longName);
    EXPECT_FLOAT_EQ(opened[0].x, 100);
    // The request's y is turned over: screen 240 less the window's top 40 is 200 from the top,
    // which is kHeight - 200 from the bottom.
    EXPECT_FLOAT_EQ(opened[0].y, float(kHeight - 200));
    EXPECT_TRUE(web.urls.empty());
}

TEST_F(DropTarget, ImageLinkIsDownloadedWithoutItsQueryAndOpened) {
    web.body = PngBytes();
    ASSERT_GT(web.body.size(), 8u);
    DropText("http://example.com/pics/Photo.PNG?x=1");
    ASSERT_EQ(web.urls.size(), 1u);
    EXPECT_EQ(web.urls[0], "http://example.com/pics/Photo.PNG");
    EXPECT_EQ(web.agents[0], "comms");
    EXPECT_EQ(web.headers[0], "Accept: */*\r\n\r\n");
    EXPECT_TRUE(web.flags[0] & wininet::INTERNET_FLAG_NO_CACHE_WRITE);
    EXPECT_TRUE(Warnings().empty());
    const std::vector<Opened> opened = Taken();
    ASSERT_EQ(opened.size(), 1u);
    // Finding the text at position 0 makes this a test of the prefix; the rest of the name is left
    // open.
    EXPECT_EQ(opened[0].path.rfind("Temp/tmpimage", 0), 0u);
    // The link named a PNG, but the picture is written anew as TGA.
    EXPECT_EQ(opened[0].path.substr(opened[0].path.size() - 4), ".tga");
    struct stat st;
    // The opened path is relative to the write folder, which SetUp placed at root/user.
    EXPECT_EQ(stat((root + "/user/" + opened[0].path).c_str(), &st), 0) << opened[0].path;
    EXPECT_EQ(app::GetDropImage().width, 0);  // emptied after use
}

TEST_F(DropTarget, NonPictureLinksWarnAndDownloadNothing) {
    // Three ways to have no picture extension: a dot only in a folder name, an extension of
    // another kind, and a name whose dot is followed by nothing once the query is cut. Warnings()
    // empties the list each time round, so every link must give exactly one warning of its own.
    for (const char* link : {"http://example.com/v1.2/page", "http://example.com/index.html",
                             "http://example.com/file.?x"}) {
        DropText(link);
        EXPECT_EQ(Warnings(), std::vector<std::string>{"NON_PICTURE_WARNING| "}) << link;
    }
    EXPECT_TRUE(web.urls.empty());
    EXPECT_TRUE(Taken().empty());
}

// Both links end in .png and the web would serve a good picture, so the scheme alone keeps them
// from being fetched. Unlike a link to something other than a picture, they bring no warning.
TEST_F(DropTarget, OnlyWebLinksAreFetched) {
    web.body = PngBytes();
    DropText("file:///etc/picture.png");
    DropText("ftp://example.com/picture.png");
    EXPECT_TRUE(web.urls.empty());
    EXPECT_TRUE(Taken().empty());
    EXPECT_TRUE(Warnings().empty());
}

TEST_F(DropTarget, EscapeDuringTheDownloadDiscardsIt) {
    web.body = PngBytes() + std::string(4000, 'x');  // several chunks
    // Escape goes down while the second chunk is being handed over, so the download has begun, as
    // the one noted url shows, and still opens nothing.
    web.onChunk = [this](int chunk) {
        if (chunk == 2) devices.Press(27, true);
    };
    DropText("http://example.com/a.png");
    EXPECT_EQ(web.urls.size(), 1u);
    EXPECT_TRUE(Taken().empty());
}

// Fails at three stages in turn: the request is refused, the bytes are no picture, and the body is
// empty. All three urls are counted because Open notes a link before it refuses it.
TEST_F(DropTarget, FailuresOpenNothingSilently) {
    web.fail = true;
    DropText("http://example.com/a.png");
    web.fail = false;
    web.body = "this is no picture at all";
    DropText("http://example.com/b.png");
    web.body.clear();
    DropText("http://example.com/c.png");
    EXPECT_EQ(web.urls.size(), 3u);
    EXPECT_TRUE(Taken().empty());
    EXPECT_TRUE(Warnings().empty());
    // A data object with neither files nor text is ignored.
    ole::DropData empty;
    ole::DWORD effect = 1;
    EXPECT_EQ(app::GetDropTarget().Drop(&empty, 0, {}, &effect), ole::S_OK);
    EXPECT_TRUE(Taken().empty());
}

TEST_F(DropTarget, ProgressShowsAfterTheFirst200ms) {
    // The first call starts the wait and shows nothing. The clock then stands at 150 ms, still too
    // early, and at 250 ms, where the caption appears with 5120 bytes as 5 kB.
    EXPECT_EQ(app::DownloadProgressCaption(1024), "");
    testing_support::g_fakeNow += 0.150;
    EXPECT_EQ(app::DownloadProgressCaption(2048), "");
    testing_support::g_fakeNow += 0.100;
    EXPECT_EQ(app::DownloadProgressCaption(5120), std::string(ui::GetLocalizedText("DOWNLOAD_PROGRESS")) + " (5 kB)");
    EXPECT_TRUE(app::DownloadProgress(5120));
    devices.Press(27, true);
    // False tells the download to stop. Escape stays down for the next check too, where only the
    // lost foreground window turns the answer back to true.
    EXPECT_FALSE(app::DownloadProgress(6000));
    devices.foreground = nullptr;  // Escape in another program does not stop it
    EXPECT_TRUE(app::DownloadProgress(7000));
}

TEST_F(DropTarget, SdlDropBatchesReachTheRegisteredTarget) {
    app::RegisterDropTarget(window);
    SDL_Event e{};
    e.type = SDL_DROPBEGIN;
    ole::FeedSdlEvent(e);
    std::string a = "/tmp/first.qx", b = "/tmp/second.qx";
    e.type = SDL_DROPFILE;
    e.drop.file = a.data();
    ole::FeedSdlEvent(e);
    e.drop.file = b.data();
    ole::FeedSdlEvent(e);
    // The files are only gathered so far; the drop reaches the target when the batch is complete,
    // and then the first file wins as in a direct drop.
    EXPECT_TRUE(Taken().empty());
    e.type = SDL_DROPCOMPLETE;
    e.drop.file = nullptr;
    ole::FeedSdlEvent(e);
    const std::vector<Opened> opened = Taken();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].path, a);
}

TEST(DropTargetObject, AnswersItsInterfaces) {
    void* out = nullptr;
    EXPECT_EQ(app::GetDropTarget().QueryInterface(ole::IID_IDropTarget, &out), ole::S_OK);
    // The cast matters because out is a bare pointer: it must equal the address of the interface
    // part, which need not be that of the whole object.
    EXPECT_EQ(out, static_cast<ole::IDropTarget*>(&app::GetDropTarget()));
    ole::GUID other{1, 2, 3, {}};
    EXPECT_EQ(app::GetDropTarget().QueryInterface(other, &out), ole::E_NOINTERFACE);
    // out still held the pointer from the first query, so null here shows that a refused query
    // clears it.
    EXPECT_EQ(out, nullptr);
}

}  // namespace
