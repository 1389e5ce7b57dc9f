#pragma once

// The real editor program on an X server of its own, driven only through X input
// (xdotool) and judged by what it leaves on disk and what the screen shows
// (screenshots of the root window).

#include <gtest/gtest.h>
#include "TestFixtures.h"
#include <juce_graphics/juce_graphics.h>

namespace zelvotest
{
    /** A 1280 x 800 Xvfb display, stopped with the object. */
    class XDisplay
    {
    public:
        XDisplay()
        {
            if (! juce::File ("/usr/bin/Xvfb").existsAsFile() || ! juce::File ("/usr/bin/xdotool").existsAsFile()
                || ! juce::File ("/usr/bin/import").existsAsFile())
                return;
            // -displayfd: the server picks a free display number and writes it out once it accepts clients.
            if (! server.start (juce::StringArray { "Xvfb", "-displayfd", "1", "-screen", "0", "1280x800x24", "-nolisten", "tcp" },
                                juce::ChildProcess::wantStdOut))
                return;
            char text[16] = {};
            const int n = server.readProcessOutput (text, sizeof (text) - 1);
            const int number = n > 0 ? juce::String (text).trim().getIntValue() : -1;
            if (n > 0 && number >= 0)
                name = ":" + juce::String (number);
        }

        ~XDisplay() { server.kill(); }

        bool isRunning() const noexcept { return name.isNotEmpty(); }
        const juce::String& getName() const noexcept { return name; }

    private:
        juce::ChildProcess server;
        juce::String name;
    };

    /** The editor on that display with its own home, settings and runtime folders. */
    class XEditor
    {
    public:
        XEditor (const XDisplay& d, const juce::File& homeFolder, const juce::File& shotsFolder)
            : display (d), home (homeFolder), shots (shotsFolder)
        {
            shots.createDirectory();
            home.getChildFile ("runtime").createDirectory();
            home.getChildFile (".config").createDirectory();
        }

        ~XEditor() { program.kill(); }

        juce::File configFolder() const { return home.getChildFile (".config"); }

        juce::StringArray environment() const
        {
            return { "env", "DISPLAY=" + display.getName(), "HOME=" + home.getFullPathName(),
                     "XDG_CONFIG_HOME=" + configFolder().getFullPathName(),
                     "XDG_RUNTIME_DIR=" + home.getChildFile ("runtime").getFullPathName() };
        }

        bool start()
        {
            auto args = environment();
            args.add (programFolder().getChildFile ("ZelvoMap").getFullPathName());
            return program.start (args, 0) && ! (window = waitForWindow ("ZelvoMap")).isEmpty();
        }

        bool isRunning() const { return program.isRunning(); }
        bool waitForExit (int ms) { return program.waitForProcessToFinish (ms); }

        /** Runs xdotool with these arguments on the display; its output, trimmed. */
        juce::String xdotool (const juce::StringArray& args)
        {
            auto all = environment();
            all.add ("xdotool");
            all.addArray (args);
            juce::String out;
            runProcess (all, out, 10000);
            return out.trim();
        }

        /** The id of the visible window whose name matches, once it shows; empty after timeoutMs. */
        juce::String waitForWindow (const juce::String& namePattern, int timeoutMs = 15000)
        {
            for (int waited = 0; waited < timeoutMs; waited += 200)
            {
                auto ids = juce::StringArray::fromLines (xdotool ({ "search", "--onlyvisible", "--name", namePattern }));
                ids.removeEmptyStrings();
                if (! ids.isEmpty())
                    return ids[ids.size() - 1];
                juce::Thread::sleep (200);
            }
            return {};
        }

        bool windowGone (const juce::String& namePattern, int timeoutMs = 5000)
        {
            for (int waited = 0; waited < timeoutMs; waited += 200)
            {
                if (xdotool ({ "search", "--onlyvisible", "--name", namePattern }).isEmpty())
                    return true;
                juce::Thread::sleep (200);
            }
            return false;
        }

        /** Ctrl+S for a document that has no name yet: the name typed into the
            save dialog (centred on the display) and its Save button pressed.
            With typedShot, a screenshot shows the name typed. False when no
            dialog came, or it did not go. */
        bool saveUnderName (const juce::File& file, const juce::String& typedShot = {})
        {
            key ("ctrl+s");
            const auto dialog = waitForWindow ("Save Instrument", 5000);
            if (dialog.isEmpty())
                return false;
            xdotool ({ "windowfocus", "--sync", dialog });
            click ({ 650, 587 }); // the dialog's file name box
            xdotool ({ "key", "ctrl+a" });
            xdotool ({ "type", "--delay", "20", file.getFullPathName() });
            if (typedShot.isNotEmpty())
                screenshot (typedShot);
            click ({ 885, 626 }); // its Save button
            return windowGone ("Save Instrument");
        }

        /** The main window's name as the window system has it. */
        juce::String title() { return xdotool ({ "getwindowname", window }); }

        /** The title once it reads as expected (it follows the document a moment later). */
        juce::String waitForTitle (const juce::String& expected, int timeoutMs = 3000)
        {
            auto t = title();
            for (int waited = 0; waited < timeoutMs && t != expected; waited += 100)
            {
                juce::Thread::sleep (100);
                t = title();
            }
            return t;
        }

        /** The main window's frame on screen. */
        juce::Rectangle<int> frame()
        {
            juce::StringPairArray values;
            for (auto& line : juce::StringArray::fromLines (xdotool ({ "getwindowgeometry", "--shell", window })))
                values.set (line.upToFirstOccurrenceOf ("=", false, false), line.fromFirstOccurrenceOf ("=", false, false));
            return { values["X"].getIntValue(), values["Y"].getIntValue(), values["WIDTH"].getIntValue(), values["HEIGHT"].getIntValue() };
        }

        /** Keys go to the main window (no window manager runs to give it the focus). */
        void key (const juce::String& keys)
        {
            xdotool ({ "windowfocus", "--sync", window });
            xdotool ({ "key", "--delay", "80", keys });
            settle();
        }

        void click (juce::Point<int> screen)
        {
            // The pointer arrives first and rests, as a hand's does, before the press.
            xdotool ({ "mousemove", "--sync", juce::String (screen.x), juce::String (screen.y) });
            juce::Thread::sleep (150);
            xdotool ({ "click", "1" });
            settle();
        }

        /** Presses at one point, moves there in small steps, releases: a drag. */
        void drag (juce::Point<int> from, juce::Point<int> to)
        {
            xdotool ({ "mousemove", "--sync", juce::String (from.x), juce::String (from.y) });
            xdotool ({ "mousedown", "1" });
            for (int i = 1; i <= 12; ++i)
            {
                const auto p = from + (to - from) * i / 12;
                xdotool ({ "mousemove", "--sync", juce::String (p.x), juce::String (p.y) });
                juce::Thread::sleep (40);
            }
            xdotool ({ "mouseup", "1" });
            settle();
        }

        /** A picture of the whole screen, kept in the shots folder. */
        juce::File screenshot (const juce::String& name)
        {
            auto file = shots.getChildFile (name + ".png");
            auto args = environment();
            args.addArray ({ "import", "-window", "root", file.getFullPathName() });
            juce::String out;
            runProcess (args, out, 20000);
            return file;
        }

        static void settle (int ms = 600) { juce::Thread::sleep (ms); }

        juce::String window;

    private:
        const XDisplay& display;
        juce::File home, shots;
        juce::ChildProcess program;
    };

    /** How many pixels of a screenshot's area (screen coordinates) pass the test. */
    inline int countPixels (const juce::File& shot, juce::Rectangle<int> area, const std::function<bool (juce::Colour)>& test)
    {
        const auto image = juce::ImageFileFormat::loadFrom (shot);
        if (! image.isValid())
            return -1;
        const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
        int count = 0;
        area = area.getIntersection (image.getBounds());
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (test (pixels.getPixelColour (x, y)))
                    ++count;
        return count;
    }

    /** Where the screenshots of a session go: ZELVO_SESSION_SHOTS when set. */
    inline juce::File sessionShotsFolder (const juce::File& fallback)
    {
        auto env = juce::SystemStats::getEnvironmentVariable ("ZELVO_SESSION_SHOTS", {});
        return env.isNotEmpty() && juce::File::isAbsolutePath (env) ? juce::File (env) : fallback;
    }
}
