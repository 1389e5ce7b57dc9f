#include <gtest/gtest.h>
#include "TestFixtures.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace zelvotest;

namespace
{
    struct CliTest : ::testing::Test
    {
        TempFolder temp;
        juce::File cli = programFolder().getChildFile ("zelvomap-cli");
        juce::File wav = temp.getFile ("a.wav");
        juce::File sml = temp.getFile ("inst.sml");

        void SetUp() override
        {
            ASSERT_TRUE (cli.existsAsFile());
            ASSERT_TRUE (writeRampWav (wav, 500));
            sml.replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Instrument>"
                                 "<Group GROUP_NAME=\"Low\" GROUP_ID=\"0123456789abcdef0123456789abcdef\"/>"
                                 "<Region sample=\""
                                 + wav.getFullPathName() + "\" lokey=\"36\" hikey=\"47\" lovel=\"1\" hivel=\"64\""
                                                           " pitch_keycenter=\"40\" GROUP_ID=\"0123456789abcdef0123456789abcdef\" mine=\"1\"/>"
                                                           "<Region sample=\""
                                 + temp.getFile ("gone.wav").getFullPathName() + "\" lokey=\"48\" hikey=\"50\"/>"
                                                                                 "</Instrument>");
        }

        int run (juce::StringArray args, juce::String& out)
        {
            args.insert (0, cli.getFullPathName());
            return runProcess (args, out);
        }
    };
}

TEST_F (CliTest, InfoListsGroupsAndZones)
{
    juce::String out;
    ASSERT_EQ (run ({ "info", sml.getFullPathName() }, out), 0) << out;
    auto lines = juce::StringArray::fromLines (out.trim());
    // The unreadable sample is named on standard error (collected here with the output).
    const auto gone = temp.getFile ("gone.wav").getFullPathName();
    EXPECT_TRUE (lines.contains ("zelvomap-cli: " + sml.getFileName() + ": cannot read the sample " + gone
                                 + " (missing); its zones stay silent"))
        << out;
    lines.strings.removeIf ([] (const juce::String& l) { return l.startsWith ("zelvomap-cli:"); });
    ASSERT_EQ (lines.size(), 3) << out;
    EXPECT_EQ (lines[0], "group 0123456789abcdef0123456789abcdef Low");
    EXPECT_EQ (lines[1], "zone keys 36-47 vel 1-64 root 40 group 0123456789abcdef0123456789abcdef sample ok " + wav.getFullPathName());
    EXPECT_TRUE (lines[2].startsWith ("zone keys 48-50 vel 1-127 root 49 group - sample unreadable ")) << lines[2];
}

TEST_F (CliTest, ResaveKeepsEverything)
{
    juce::String out;
    auto target = temp.getFile ("copy.sml");
    ASSERT_EQ (run ({ "resave", sml.getFullPathName(), target.getFullPathName() }, out), 0) << out;
    auto root = juce::parseXML (target);
    ASSERT_NE (root, nullptr);
    ASSERT_EQ (root->getNumChildElements(), 3);
    auto* r = root->getChildElement (1);
    EXPECT_EQ (r->getStringAttribute ("mine"), "1");
    EXPECT_EQ (r->getStringAttribute ("pitch_keycenter"), "40");
    EXPECT_EQ (r->getStringAttribute ("GROUP_ID"), "0123456789abcdef0123456789abcdef");
    EXPECT_EQ (root->getChildElement (2)->getStringAttribute ("hikey"), "50");
    // A silent zone is saved with all its ranges, as the editor saves one.
    EXPECT_EQ (root->getChildElement (2)->getStringAttribute ("lovel"), "1");
    EXPECT_EQ (root->getChildElement (2)->getStringAttribute ("hivel"), "127");
}

TEST_F (CliTest, ErrorsAreClearAndTouchNothing)
{
    auto notXml = temp.getFile ("notes.sml");
    notXml.replaceWithText ("hello");
    auto other = temp.getFile ("other.sml");
    other.replaceWithText ("<Orchestra/>");
    const auto original = sml.loadFileAsString();

    struct Case
    {
        juce::StringArray args;
        const char* expect;
    } cases[] = {
        { { "info", temp.getFile ("missing.sml").getFullPathName() }, "no such file" },
        { { "info", notXml.getFullPathName() }, "not an instrument" },
        { { "info", other.getFullPathName() }, "not \"Instrument\"" },
        { { "resave", sml.getFullPathName(), temp.getFile ("no/folder/x.sml").getFullPathName() }, "cannot write" },
        { { "resave", sml.getFullPathName(), temp.get().getFullPathName() }, "cannot write" },
        { { "frobnicate" }, "usage" },
    };
    for (auto& c : cases)
    {
        juce::String out;
        EXPECT_NE (run (c.args, out), 0) << c.args.joinIntoString (" ");
        EXPECT_TRUE (out.contains (c.expect)) << out;
    }
    EXPECT_EQ (sml.loadFileAsString(), original);
    EXPECT_EQ (temp.get().getNumberOfChildFiles (juce::File::findFiles), 4);
}

TEST_F (CliTest, CommandsWithoutAWindowNeverContactTheDisplay)
{
    // A display server of our own, on an abstract socket no real server uses:
    // a program that initialises the GUI connects to it at start.
    const int display = 7000 + (int) (::getpid() % 1000);
    const int server = ::socket (AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
    ASSERT_GE (server, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    const auto name = "/tmp/.X11-unix/X" + std::to_string (display);
    std::memcpy (address.sun_path + 1, name.data(), name.size());
    const auto length = (socklen_t) (offsetof (sockaddr_un, sun_path) + 1 + name.size());
    ASSERT_EQ (::bind (server, (sockaddr*) &address, length), 0);
    ASSERT_EQ (::listen (server, 4), 0);

    auto out = temp.getFile ("copy.sml"), sfz = temp.getFile ("copy.sfz");
    for (auto& args : { juce::StringArray { "info", sml.getFullPathName() },
                        juce::StringArray { "resave", sml.getFullPathName(), out.getFullPathName() },
                        juce::StringArray { "automap", sml.getFullPathName(), out.getFullPathName() },
                        juce::StringArray { "export-sfz", sml.getFullPathName(), sfz.getFullPathName() },
                        juce::StringArray { "import-sfz", sfz.getFullPathName(), out.getFullPathName() } })
    {
        juce::StringArray all { "env", "DISPLAY=:" + juce::String (display), cli.getFullPathName() };
        all.addArray (args);
        juce::String output;
        EXPECT_EQ (runProcess (all, output), 0) << output;
    }

    pollfd p { server, POLLIN, 0 };
    EXPECT_EQ (::poll (&p, 1, 0), 0) << "a command connected to the display";
    ::close (server);
}

// The commands that edit the instrument need no display: with none named they
// run to the end, and their usage errors come back as before.
TEST_F (CliTest, EditingCommandsRunWithoutADisplay)
{
    auto placed = temp.getFile ("placed.sml"), sfz = temp.getFile ("out.sfz"), back = temp.getFile ("back.sml");
    struct Case
    {
        juce::StringArray args;
        int code;
        juce::File written;
    } cases[] = {
        { { "automap", sml.getFullPathName(), placed.getFullPathName() }, 0, placed },
        { { "export-sfz", sml.getFullPathName(), sfz.getFullPathName() }, 0, sfz },
        { { "import-sfz", sfz.getFullPathName(), back.getFullPathName() }, 0, back },
        { { "automap", sml.getFullPathName() }, 2, {} },
        { { "import-sfz", sfz.getFullPathName() }, 2, {} },
    };
    for (auto& c : cases)
    {
        juce::StringArray all { "env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", cli.getFullPathName() };
        all.addArray (c.args);
        juce::String out;
        EXPECT_EQ (runProcess (all, out), c.code) << c.args.joinIntoString (" ") << "\n"
                                                  << out;
        if (c.written != juce::File())
            EXPECT_TRUE (c.written.existsAsFile()) << c.args.joinIntoString (" ");
        else
            EXPECT_TRUE (out.contains ("usage: zelvomap-cli")) << out;
    }
    // The document imported back holds both zones and the group.
    auto root = juce::parseXML (back);
    ASSERT_NE (root, nullptr);
    juce::StringArray samples;
    for (auto* r : root->getChildWithTagNameIterator ("Region"))
        samples.add (r->getStringAttribute ("sample"));
    samples.sort (false);
    EXPECT_EQ (samples, juce::StringArray (wav.getFullPathName(), temp.getFile ("gone.wav").getFullPathName()));
    EXPECT_EQ (root->getChildByName ("Group")->getStringAttribute ("GROUP_NAME"), "Low");
}

TEST_F (CliTest, CommandsLinkNoGuiOrDeviceLibraries)
{
    // Every command runs in this one program, which links no GUI code, so that a
    // short render costs little more than a process start: the GUI's font and
    // image libraries and the sound-card library would each be loaded and relocated.
    juce::String out;
    ASSERT_EQ (runProcess ({ "ldd", cli.getFullPathName() }, out), 0) << out;
    for (auto* library : { "libasound", "libfreetype", "libpng", "libjpeg", "libX11", "libXext", "libGL" })
        EXPECT_FALSE (out.contains (library)) << out;

    // The display library is opened at run time, so ldd cannot show it: no
    // component or window-system code may be linked in either.
    ASSERT_EQ (runProcess ({ "nm", "-C", cli.getFullPathName() }, out), 0);
    EXPECT_TRUE (out.contains ("InstrumentModel::autoMap")) << "the symbols are there to look at";
    // Nor any of the editor's views: the commands take the instrument from the
    // model and its sounds from the engine's library.
    for (auto* code : { "juce::Component::", "juce::XWindowSystem", "juce::LookAndFeel", "SampleMapGrid::", "SampleZone::",
                        "SampleMapGridFile::" })
        EXPECT_FALSE (out.contains (code)) << code;
    EXPECT_TRUE (out.contains ("ModelSounds::publish")) << "the sounds come from the model";
}
