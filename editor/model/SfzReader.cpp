#include "SfzReader.h"
#include "SfzOpcodes.h"
#include "ZoneParameters.h"
#include "SampleFileFacts.h"
#include <cstdlib>
#include <cstring>
#include <limits>
#include <unordered_map>
#include <unordered_set>
#include <sys/stat.h>

namespace
{
    /** How the reader checks and stores an opcode's value. */
    enum class ValueKind
    {
        text,
        key,
        integer,
        number,
        path
    };

    ValueKind kindOf (const juce::String& opcode)
    {
        const auto* spec = OpcodeTable::findPattern (opcode);
        if (spec == nullptr)
        {
            // A number-valued name with a number at its end is read as a
            // number whatever follows its stem ("amp_velcurve_x" too).
            static const auto numberStems = [] {
                juce::StringArray stems;
                for (auto& row : OpcodeTable::rows())
                    if (row.type == OpcodeSpec::Type::number && row.endsInNumber())
                        stems.add (row.prefix());
                return stems;
            }();
            for (auto& stem : numberStems)
                if (opcode.startsWith (stem))
                    return ValueKind::number;
            return ValueKind::text;
        }
        switch (spec->type)
        {
            case OpcodeSpec::Type::key: return ValueKind::key;
            case OpcodeSpec::Type::integer: return ValueKind::integer;
            case OpcodeSpec::Type::number: return ValueKind::number;
            case OpcodeSpec::Type::path: return ValueKind::path;
            case OpcodeSpec::Type::word:
            case OpcodeSpec::Type::text: break;
        }
        return ValueKind::text;
    }

    bool readNumber (const juce::String& text, double& value)
    {
        const auto utf8 = text.toStdString();
        if (utf8.empty())
            return false;
        char* end = nullptr;
        value = std::strtod (utf8.c_str(), &end);
        return end == utf8.c_str() + utf8.size() && std::isfinite (value);
    }

    bool isOpcodeStart (juce::juce_wchar c) { return juce::CharacterFunctions::isLetter (c) || c == '_'; }
    bool isOpcodeChar (juce::juce_wchar c) { return juce::CharacterFunctions::isLetterOrDigit (c) || c == '_'; }

    struct Opcode
    {
        juce::String name, value;
    };

    /** Opcodes in the order they were set; setting one again moves it to the end,
        so that a later key= or lokey= overrides an earlier one, whichever it is.
        A header may hold any number of opcodes: setting one costs the same however
        many there are (the one set again leaves a hole, closed up when read). */
    class OpcodeList
    {
    public:
        void set (const juce::String& name, const juce::String& value)
        {
            auto [found, added] = index.try_emplace (name, items.size());
            if (! added)
            {
                items[found->second].name = {};
                ++holes;
                found->second = items.size();
            }
            items.push_back ({ name, value });
            // One name set over and over would otherwise hold every old value.
            if (holes > 64 && holes > items.size() / 2)
                inOrder();
        }

        /** The value set last for the name, or null; valid until the next set. */
        const juce::String* find (const juce::String& name) const
        {
            inOrder(); // closes the holes now, so that no later read moves the value
            auto found = index.find (name);
            return found == index.end() ? nullptr : &items[found->second].value;
        }

        /** The opcodes in the order they were set. */
        const std::vector<Opcode>& inOrder() const
        {
            if (holes > 0)
            {
                items.erase (std::remove_if (items.begin(), items.end(), [] (const Opcode& o) { return o.name.isEmpty(); }),
                             items.end());
                holes = 0;
                for (size_t i = 0; i < items.size(); ++i)
                    index[items[i].name] = i;
            }
            return items;
        }

        void clear()
        {
            items.clear();
            index.clear();
            holes = 0;
        }

    private:
        mutable std::vector<Opcode> items;
        mutable std::unordered_map<juce::String, size_t> index;
        mutable size_t holes = 0;
    };

    /** Removes block comments, keeping their line breaks so that line numbers stay true. */
    juce::String withoutBlockComments (const juce::String& text)
    {
        juce::String result;
        result.preallocateBytes (text.getNumBytesAsUTF8());
        int i = 0;
        for (;;)
        {
            const int open = text.indexOf (i, "/*");
            if (open < 0)
                break;
            result += text.substring (i, open);
            const int close = text.indexOf (open + 2, "*/");
            const auto comment = text.substring (open, close < 0 ? text.length() : close);
            for (auto c : comment)
                if (c == '\n')
                    result += "\n";
            if (close < 0)
                return result;
            i = close + 2;
        }
        return result + text.substring (i);
    }

    /** UTF-8 text (after its byte-order mark, which editors on other systems
        write), or else (files written on other systems are often in a
        single-byte code page) each byte read as its Latin-1 character. */
    juce::String decode (const void* data, size_t size)
    {
        auto* bytes = static_cast<const char*> (data);
        if (size >= 3 && std::memcmp (bytes, "\xef\xbb\xbf", 3) == 0)
        {
            bytes += 3;
            size -= 3;
        }
        if (juce::CharPointer_UTF8::isValidString (bytes, (int) size))
            return juce::String::fromUTF8 (bytes, (int) size);
        juce::String text;
        text.preallocateBytes (size * 2);
        for (size_t i = 0; i < size; ++i)
            text += juce::String::charToString ((juce::juce_wchar) (juce::uint8) bytes[i]);
        return text;
    }

    /** A line as characters, for reading by index. */
    using Text = std::basic_string<juce::juce_wchar>;

    juce::String part (const Text& text, size_t start, size_t end)
    {
        return juce::String (juce::CharPointer_UTF32 (text.data() + start), end - start);
    }

    bool isNameChar (juce::juce_wchar c)
    {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    }

    Text toText (const juce::String& s)
    {
        Text chars;
        chars.reserve ((size_t) s.length());
        for (auto c = s.getCharPointer(); ! c.isEmpty();)
            chars.push_back (c.getAndAdvance());
        return chars;
    }

    /** A number's text as read: a number, a number too large for any value, or no number. */
    enum class NumberText
    {
        number,
        outOfRange,
        unreadable
    };

    NumberText readNumberText (const juce::String& text, double& value)
    {
        if (readNumber (text, value))
            return NumberText::number;
        const auto utf8 = text.toStdString();
        char* end = nullptr;
        value = std::strtod (utf8.c_str(), &end);
        if (! utf8.empty() && end == utf8.c_str() + utf8.size() && std::isinf (value)
            && ! text.containsIgnoreCase ("inf"))
            return NumberText::outOfRange;
        return NumberText::unreadable;
    }

    /** Sample paths as players find them: a path that names no file is matched,
        folder by folder, to one whose names differ only in case. Folders are
        listed once per instrument. */
    class CaseInsensitivePaths
    {
    public:
        juce::File find (const juce::File& file)
        {
            if (file.exists())
                return file;

            juce::StringArray missing;
            auto existing = file;
            while (! existing.isDirectory())
            {
                const auto parent = existing.getParentDirectory();
                if (parent == existing)
                    return file;
                missing.insert (0, existing.getFileName());
                existing = parent;
            }
            for (auto& name : missing)
            {
                auto next = existing.getChildFile (name);
                if (! next.exists())
                {
                    const auto match = matchIn (existing, name);
                    if (match.isEmpty())
                        return file;
                    next = existing.getChildFile (match);
                }
                existing = next;
            }
            return existing;
        }

    private:
        std::unordered_map<juce::String, std::unordered_map<juce::String, juce::String>> folders;

        juce::String matchIn (const juce::File& folder, const juce::String& name)
        {
            auto [listing, added] = folders.try_emplace (folder.getFullPathName());
            if (added)
                for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories))
                {
                    const auto found = entry.getFile().getFileName();
                    listing->second.try_emplace (found.toLowerCase(), found);
                }
            const auto match = listing->second.find (name.toLowerCase());
            return match == listing->second.end() ? juce::String() : match->second;
        }
    };

    class Parser
    {
    public:
        Parser (const juce::File& baseFolder, SfzInstrument& output) : base (baseFolder), out (output) { }

        juce::Result parse (const juce::String& text, const juce::String& source, int depth)
        {
            if (text.containsChar (0))
                return juce::Result::fail (source + ": not an SFZ text file");
            // The instrument's own file is being read too: it may not include itself.
            if (depth == 0 && juce::File::isAbsolutePath (source) && juce::File (source).existsAsFile())
                including.add (juce::File (source));

            const auto lines = juce::StringArray::fromLines (withoutBlockComments (text));
            for (int i = 0; i < lines.size(); ++i)
            {
                auto result = parseLine (lines[i], { source, i + 1 }, depth);
                if (result.failed())
                    return result;
            }
            return juce::Result::ok();
        }

        juce::Result finish (const juce::String& source)
        {
            auto result = finishRegion();
            if (result.wasOk() && out.regions.isEmpty())
            {
                // What was skipped is most likely why nothing was found.
                const auto& warnings = out.report.getWarnings();
                return juce::Result::fail (source + ": no <region> found; not an SFZ instrument"
                                           + (warnings.isEmpty() ? juce::String() : " (" + warnings[0] + ")"));
            }
            return result;
        }

    private:
        struct Location
        {
            juce::String source;
            int line;
            juce::String message (const juce::String& text) const
            {
                return source + ", line " + juce::String (line) + ": " + text;
            }
            juce::Result fail (const juce::String& text) const
            {
                return juce::Result::fail (message (text));
            }
        };

        enum class Level
        {
            none,
            control,
            global,
            master,
            group,
            region,
            ignored
        };

        /** A define's value, as characters; expanding marks the names being
            expanded, so that a name inside its own value stays as written. */
        struct Define
        {
            Text value;
            bool expanding = false;
        };

        juce::File base;
        SfzInstrument& out;
        std::unordered_map<juce::String, Define> defines;
        std::vector<size_t> defineNameLengths; // distinct, longest first
        juce::int64 defineBudget = SfzReader::maxDefineExpansion;
        OpcodeList control, global, master, group, region;
        Level level = Level::none;
        juce::String ignoredHeader;
        juce::String defaultPath;
        bool underGroup = false;
        juce::String groupId;
        Location regionStart { {}, 0 };
        juce::Array<juce::File> including;
        int includedFiles = 0;
        CaseInsensitivePaths paths;

        void warn (const Location& where, const juce::String& text)
        {
            out.report.addWarning (SfzReader::escapeControlCharacters (where.message (text)));
        }

        juce::Result parseLine (juce::String line, const Location& where, int depth)
        {
            line = line.upToFirstOccurrenceOf ("//", false, false).trim();
            if (line.isEmpty())
                return juce::Result::ok();
            if (line.startsWithChar ('#'))
                return parseDirective (line, where, depth);

            // Characters by index: indexing the framework's UTF-8 string walks
            // from its start every time, which long region lines cannot afford.
            Text chars;
            if (auto expanded = expandDefines (toText (line), chars, where); expanded.failed())
                return expanded;
            size_t pos = 0;
            const size_t n = chars.size();
            while (pos < n)
            {
                while (pos < n && juce::CharacterFunctions::isWhitespace (chars[pos]))
                    ++pos;
                if (pos >= n)
                    break;

                juce::Result result = juce::Result::ok();
                if (chars[pos] == '<')
                    result = parseHeader (chars, pos, where);
                else
                    result = parseOpcode (chars, pos, where);
                if (result.failed())
                    return result;
            }
            return juce::Result::ok();
        }

        juce::Result parseDirective (const juce::String& line, const Location& where, int depth)
        {
            if (line.startsWith ("#define"))
            {
                auto rest = line.substring (7).trim();
                auto name = rest.upToFirstOccurrenceOf (" ", false, false).upToFirstOccurrenceOf ("\t", false, false);
                auto value = rest.substring (name.length()).trim();
                if (! name.startsWithChar ('$') || name.length() < 2 || ! name.substring (1).containsOnly ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_"))
                    return where.fail ("#define needs a $NAME and a value");
                addDefine (name, value);
                return juce::Result::ok();
            }

            if (line.startsWith ("#include"))
            {
                Text expanded;
                if (auto result = expandDefines (toText (line.substring (8).trim()), expanded, where); result.failed())
                    return result;
                auto name = part (expanded, 0, expanded.size()).unquoted().replaceCharacter ('\\', '/');
                if (name.isEmpty())
                    return where.fail ("#include needs a file name");
                if (depth >= SfzReader::maxIncludeDepth)
                    return where.fail ("#include nested deeper than " + juce::String (SfzReader::maxIncludeDepth) + " files");
                const auto file = base.getChildFile (name);
                if (! file.existsAsFile())
                    return where.fail ("cannot read the included file " + file.getFullPathName());
                if (auto refusal = refusalOfInclude (file); refusal.isNotEmpty())
                    return where.fail ("cannot include " + file.getFullPathName() + ": " + refusal);

                juce::MemoryBlock data;
                if (! file.loadFileAsData (data))
                    return where.fail ("cannot read the included file " + file.getFullPathName());
                ++includedFiles;
                including.add (file);
                auto result = parse (decode (data.getData(), data.getSize()), file.getFullPathName(), depth + 1);
                including.removeLast();
                return result;
            }

            return where.fail ("unknown directive " + line.upToFirstOccurrenceOf (" ", false, false));
        }

        /** Why a file may not be included; empty when it may. Devices and pipes
            would block or never end, a file being read would include itself
            without end, and a few files included over and over would multiply. */
        juce::String refusalOfInclude (const juce::File& file) const
        {
            const auto path = file.getFullPathName();
            for (auto* system : { "/dev/", "/proc/", "/sys/" })
                if (path.startsWith (system))
                    return "a system file";
            struct stat info = {};
            if (::stat (path.toRawUTF8(), &info) != 0 || ! S_ISREG (info.st_mode))
                return "not a regular file";
            if (info.st_size > SfzReader::maxFileSize)
                return "larger than an SFZ file can be";
            for (auto& f : including)
                if (f == file)
                    return "the file includes itself";
            if (includedFiles >= SfzReader::maxIncludedFiles)
                return "more than " + juce::String (SfzReader::maxIncludedFiles) + " included files";
            return {};
        }

        void addDefine (const juce::String& name, const juce::String& value)
        {
            defines[name].value = toText (value);
            const auto length = (size_t) name.length();
            if (std::find (defineNameLengths.begin(), defineNameLengths.end(), length) == defineNameLengths.end())
            {
                defineNameLengths.push_back (length);
                std::sort (defineNameLengths.begin(), defineNameLengths.end(), std::greater<size_t>());
            }
        }

        /** The define whose name starts at text[pos] (a '$'): the longest one, so
            that $AB is not read as $A followed by B. */
        std::pair<Define*, size_t> defineAt (const Text& text, size_t pos)
        {
            size_t run = 1;
            while (pos + run < text.size() && isNameChar (text[pos + run]))
                ++run;
            for (auto length : defineNameLengths)
            {
                if (length > run)
                    continue;
                auto found = defines.find (part (text, pos, pos + length));
                if (found != defines.end())
                    return { &found->second, length };
            }
            return { nullptr, 0 };
        }

        /** Replaces every $NAME by its value, and the names in that value by
            theirs. A name inside its own value stays as written, and all
            expansions of one instrument together may write no more than
            maxDefineExpansion characters: a few nested defines could otherwise
            spell more text than any machine holds. */
        juce::Result expandDefines (const Text& line, Text& result, const Location& where)
        {
            result.clear();
            if (line.find ('$') == Text::npos)
            {
                result = line;
                return juce::Result::ok();
            }

            struct Frame
            {
                const Text* text;
                size_t pos;
                Define* define;
            };
            std::vector<Frame> stack { { &line, 0, nullptr } };
            juce::Result outcome = juce::Result::ok();
            while (! stack.empty())
            {
                auto& top = stack.back();
                if (top.pos >= top.text->size())
                {
                    if (top.define != nullptr)
                        top.define->expanding = false;
                    stack.pop_back();
                    continue;
                }
                const auto& text = *top.text;
                if (text[top.pos] != '$')
                {
                    // Up to the next name at once: values are copied whole.
                    const auto next = std::min (text.find ('$', top.pos), text.size());
                    result.append (text, top.pos, next - top.pos);
                    top.pos = next;
                    continue;
                }
                auto [define, length] = defineAt (text, top.pos);
                if (define != nullptr && ! define->expanding)
                {
                    top.pos += length;
                    defineBudget -= (juce::int64) define->value.size() + 1;
                    if (defineBudget < 0)
                    {
                        outcome = where.fail ("#define names expand to more than "
                                              + juce::String (SfzReader::maxDefineExpansion) + " characters");
                        break;
                    }
                    define->expanding = true;
                    stack.push_back ({ &define->value, 0, define });
                    continue;
                }
                result.push_back ('$');
                ++top.pos;
            }
            for (auto& frame : stack)
                if (frame.define != nullptr)
                    frame.define->expanding = false;
            return outcome;
        }

        juce::Result parseHeader (const Text& line, size_t& pos, const Location& where)
        {
            const auto close = line.find ('>', pos);
            if (close == Text::npos)
                return where.fail ("header without closing '>'");
            const auto written = part (line, pos + 1, close).trim();
            const auto name = written.toLowerCase();
            pos = close + 1;

            auto result = finishRegion();
            if (result.failed())
                return result;

            if (name == "region")
            {
                region.clear();
                level = Level::region;
                regionStart = where;
            }
            else if (name == "group")
            {
                group.clear();
                level = Level::group;
                underGroup = true;
                groupId = {};
            }
            else if (name == "master")
            {
                master.clear();
                group.clear();
                level = Level::master;
                underGroup = false;
            }
            else if (name == "global")
            {
                global.clear();
                master.clear();
                group.clear();
                level = Level::global;
                underGroup = false;
            }
            else if (name == "control") { level = Level::control; }
            else
            {
                if (name != "curve" && name != "effect" && name != "midi" && name != "sample")
                    warn (where, "unknown header <" + written + "> skipped, with its opcodes");
                level = Level::ignored;
                ignoredHeader = "<" + name + ">";
            }
            return juce::Result::ok();
        }

        /** The end of a value: the next blank that is followed by another opcode or a
            header, so that sample paths may contain blanks. */
        static size_t valueEnd (const Text& line, size_t from)
        {
            const size_t n = line.size();
            for (size_t i = from; i < n; ++i)
            {
                if (line[i] == '<')
                    return i;
                if (! juce::CharacterFunctions::isWhitespace (line[i]))
                    continue;
                size_t j = i;
                while (j < n && juce::CharacterFunctions::isWhitespace (line[j]))
                    ++j;
                if (j >= n || line[j] == '<')
                    return i;
                if (isOpcodeStart (line[j]))
                {
                    size_t k = j;
                    while (k < n && isOpcodeChar (line[k]))
                        ++k;
                    if (k < n && line[k] == '=')
                        return i;
                }
            }
            return n;
        }

        juce::Result parseOpcode (const Text& line, size_t& pos, const Location& where)
        {
            const auto eq = line.find ('=', pos);
            const auto name = part (line, pos, eq == Text::npos ? line.size() : eq).trim().toLowerCase();
            if (eq == Text::npos || name.isEmpty() || ! isOpcodeStart (name[0])
                || ! name.containsOnly ("abcdefghijklmnopqrstuvwxyz0123456789_"))
            {
                // Text that is no opcode (a title line, a stray word): players
                // read on from the next opcode or header.
                const auto end = valueEnd (line, pos);
                warn (where, "skipped \"" + part (line, pos, end).trim() + "\": not an opcode");
                pos = end;
                return juce::Result::ok();
            }

            const auto end = valueEnd (line, eq + 1);
            const auto text = part (line, eq + 1, end).trim();
            pos = end;

            juce::String value;
            bool skip = false;
            auto result = convertValue (name, text, value, skip, where);
            if (result.failed() || skip)
                return result;

            switch (level)
            {
                case Level::none: return where.fail ("opcode " + name + " before the first header");
                case Level::control: takeControlOpcode (name, value); break;
                case Level::global: global.set (name, value); break;
                case Level::master: master.set (name, value); break;
                case Level::group: group.set (name, value); break;
                case Level::region: region.set (name, value); break;
                case Level::ignored: out.report.addOpcode (name, "dropped (under " + ignoredHeader + ")"); break;
            }
            return juce::Result::ok();
        }

        void takeControlOpcode (const juce::String& name, const juce::String& value)
        {
            if (name == "default_path")
                defaultPath = value;
            else if (SfzOpcodes::isControlOpcode (name))
                control.set (name, value);
            else
                out.report.addOpcode (name, "dropped (under <control>)");
        }

        juce::Result convertValue (const juce::String& name, const juce::String& text,
                                   juce::String& value, bool& skip, const Location& where)
        {
            const auto kind = kindOf (name);
            if (kind != ValueKind::text && text.isEmpty())
                return where.fail (name + " has no value");

            switch (kind)
            {
                case ValueKind::key: return convertKey (name, text, value, where);
                case ValueKind::integer: return convertInteger (name, text, value, where);
                case ValueKind::number: return convertNumber (name, text, value, skip, where);
                case ValueKind::path:
                    value = withSingleSlashes (text.replaceCharacter ('\\', '/'));
                    return juce::Result::ok();
                case ValueKind::text:
                    value = text;
                    return holdsCommentMark (value) ? where.fail ("the value of " + name + " holds a comment mark")
                                                    : juce::Result::ok();
            }
            return juce::Result::ok();
        }

        juce::Result convertKey (const juce::String& name, const juce::String& text, juce::String& value, const Location& where)
        {
            // "sample": the sample's own root, not known here (see buildRegion);
            // lokey or hikey -1: no key plays the region (a controller or a release does).
            if ((name == "pitch_keycenter" && text == "sample") || ((name == "lokey" || name == "hikey") && text == "-1"))
            {
                value = text;
                return juce::Result::ok();
            }
            int key = SfzReader::parseKey (text);
            double number = 0.0;
            if (key < 0 && readNumber (text, number) && number == std::floor (number))
            {
                key = (int) juce::jlimit (0.0, 127.0, number);
                warn (where, name + " " + text + " is out of range: " + juce::String (key) + " used");
            }
            if (key < 0)
                return where.fail ("cannot read the key \"" + text + "\" of " + name);
            value = juce::String (key);
            return juce::Result::ok();
        }

        juce::Result convertInteger (const juce::String& name, const juce::String& text, juce::String& value, const Location& where)
        {
            double number = 0.0;
            const auto read = readNumberText (text, number);
            if (read == NumberText::unreadable)
                return where.fail ("cannot read the number \"" + text + "\" of " + name);
            constexpr double limit = (double) std::numeric_limits<int>::max();
            if (read == NumberText::outOfRange || std::abs (number) > limit)
            {
                number = number < 0 ? -limit : limit;
                warn (where, name + " " + text + " is out of range: " + juce::String ((int) number) + " used");
            }
            // The format bends down by a negative amount; the zone keeps how far
            // down, as a positive one.
            value = juce::String (name == "bend_down" ? -(int) number : (int) number);
            return juce::Result::ok();
        }

        juce::Result convertNumber (const juce::String& name, const juce::String& text, juce::String& value,
                                    bool& skip, const Location& where)
        {
            double number = 0.0;
            const auto read = readNumberText (text, number);
            if (read == NumberText::unreadable)
                return where.fail ("cannot read the number \"" + text + "\" of " + name);
            if (read == NumberText::outOfRange)
            {
                warn (where, name + " " + text + " is out of range: skipped");
                skip = true;
                return juce::Result::ok();
            }
            value = formatOpcodeDouble (number);
            return juce::Result::ok();
        }

        // Two slashes, or a slash and a star, start comments: a value can hold
        // such a mark only through a #define, and no file could hold that value
        // again (an export would turn the rest of its line into a comment). Paths
        // can: the writer names "/*" with a backslash.
        static bool holdsCommentMark (const juce::String& value)
        {
            return value.contains ("//") || value.contains ("/*");
        }

        /** A path with each run of slashes made one ("samples/" + "/a.wav"): the
            same file, and a path a file can hold. */
        static juce::String withSingleSlashes (juce::String path)
        {
            while (path.contains ("//"))
                path = path.replace ("//", "/");
            return path;
        }

        juce::Result finishRegion()
        {
            if (level != Level::region)
                return juce::Result::ok();
            level = Level::ignored; // until the next header

            OpcodeList all;
            for (auto* list : { &control, &global, &master, &group, &region })
                for (auto& o : list->inOrder())
                    all.set (o.name, o.value);
            const auto merged = withinOpcodeLimit (all);

            const auto* sample = merged.find ("sample");
            if (sample == nullptr)
                return regionStart.fail ("region without sample=");
            const auto keys = rangesOf (merged);
            if (auto inverted = invertedRange (keys); inverted.isNotEmpty())
                return regionStart.fail (inverted);

            reportUnplayed (merged);
            auto element = buildRegion (merged, sample->startsWithChar ('*') ? *sample : paths.find (resolveSample (*sample)).getFullPathName());
            element->removeAttribute ("keyless"); // the editor's own mark, not the file's to set
            if (keys.keyless)
            {
                // On the map where the file names it; no key plays it.
                const int low = juce::jlimit (0, 127, keys.lowKey);
                element->setAttribute ("lokey", low);
                element->setAttribute ("hikey", keys.highKey < 0 ? low : juce::jmax (low, keys.highKey));
                element->setAttribute ("keyless", 1);
            }
            if (underGroup)
            {
                element->removeAttribute ("group_label");
                element->setAttribute ("GROUP_ID", currentGroupId());
            }
            out.regions.add (element.release());
            return juce::Result::ok();
        }

        /** The opcodes a region keeps: every one the editor plays, and of the
            others the first maxOpcodesPerRegion. No library needs more, and each
            kept one costs the region element a search of all the others. */
        OpcodeList withinOpcodeLimit (const OpcodeList& opcodes)
        {
            static const juce::String dropped ("dropped (the region holds more than "
                                               + juce::String (SfzReader::maxOpcodesPerRegion) + " opcodes)");
            OpcodeList kept;
            int others = 0;
            for (auto& o : opcodes.inOrder())
            {
                if (SfzOpcodes::findPlayed (o.name) != nullptr || others++ < SfzReader::maxOpcodesPerRegion)
                    kept.set (o.name, o.value);
                else
                    out.report.addOpcode (o.name, dropped);
            }
            return kept;
        }

        void reportUnplayed (const OpcodeList& opcodes)
        {
            for (auto& o : opcodes.inOrder())
            {
                if (SfzOpcodes::findPlayed (o.name) == nullptr)
                    out.report.addOpcode (o.name, "not played (kept, and written back on export)");
                else if (SfzOpcodes::isPlayedOnlyInPart (o.name, o.value))
                    out.report.addOpcode (o.name, "not played with the value \"" + SfzReader::escapeControlCharacters (o.value) + "\"");
                else if (auto missing = SfzOpcodes::missingPart (o.name, o.value); missing.isNotEmpty())
                    out.report.addOpcode (o.name, "played in part: " + missing);
            }
        }

        struct Ranges
        {
            int lowKey = 0, highKey = 127, lowVelocity = 0, highVelocity = 127;
            bool keyless = false;
        };

        /** The ranges as the opcodes leave them, applied in their order as
            buildRegion applies them. */
        static Ranges rangesOf (const OpcodeList& opcodes)
        {
            Ranges r;
            for (auto& o : opcodes.inOrder())
            {
                if (o.name == "key")
                    r.lowKey = r.highKey = o.value.getIntValue();
                else if (o.name == "lokey")
                    r.lowKey = o.value.getIntValue();
                else if (o.name == "hikey")
                    r.highKey = o.value.getIntValue();
                else if (o.name == "lovel")
                    r.lowVelocity = o.value.getIntValue();
                else if (o.name == "hivel")
                    r.highVelocity = o.value.getIntValue();
            }
            r.keyless = r.lowKey < 0 || r.highKey < 0;
            return r;
        }

        /** A range whose low end lies above its high end plays nothing: says which. */
        static juce::String invertedRange (const Ranges& r)
        {
            if (! r.keyless && r.lowKey > r.highKey)
                return "lokey " + juce::String (r.lowKey) + " lies above hikey " + juce::String (r.highKey);
            if (r.lowVelocity > r.highVelocity)
                return "lovel " + juce::String (r.lowVelocity) + " lies above hivel " + juce::String (r.highVelocity);
            return {};
        }

        juce::String currentGroupId()
        {
            if (groupId.isEmpty())
            {
                // Only a group that has regions becomes a group of the instrument.
                groupId = juce::Uuid().toString();
                const auto* label = group.find ("group_label");
                out.groups.add ({ groupId, label != nullptr && label->isNotEmpty() ? *label : "Group " + juce::String (out.groups.size() + 1) });
            }
            return groupId;
        }

        juce::File resolveSample (const juce::String& path) const
        {
            // A generator (*sine, *noise...) is no file; the region keeps its name.
            if (path.startsWithChar ('*'))
                return juce::File();
            const auto full = withSingleSlashes (defaultPath + path);
            return juce::File::isAbsolutePath (full) ? juce::File (full) : base.getChildFile (full);
        }

        static std::unique_ptr<juce::XmlElement> buildRegion (const OpcodeList& opcodes, const juce::String& sample)
        {
            auto element = createSfzDefaultRegion (sample);
            int noteShift = 0;
            for (auto& o : opcodes.inOrder())
            {
                if (o.name == "sample")
                    continue;
                if (o.name == "key")
                {
                    for (auto* name : { "lokey", "hikey", "pitch_keycenter" })
                        element->setAttribute (name, o.value);
                }
                else if (o.name == "pitch_keycenter" && o.value == "sample")
                {
                    element->setAttribute ("pitch_keycenter", SampleFileFacts::read (juce::File (sample)).unityNote);
                }
                else if (o.name == "octave_offset" || o.name == "note_offset")
                {
                    noteShift += o.value.getIntValue() * (o.name == "octave_offset" ? 12 : 1);
                }
                else
                {
                    element->setAttribute (o.name, o.value);
                }
            }

            // The offsets move every incoming note: a region meant for key k
            // answers key k - shift, and plays there what it plays at k.
            if (noteShift != 0)
                for (auto& spec : OpcodeTable::rows())
                    if (spec.type == OpcodeSpec::Type::key && element->hasAttribute (spec.name)
                        && element->getIntAttribute (spec.name) >= 0)
                        element->setAttribute (spec.name, juce::jlimit (0, 127, element->getIntAttribute (spec.name) - noteShift));

            // Loop points loop here unless a mode says otherwise: a continuous
            // loop mode beside them says nothing more.
            if (element->getStringAttribute ("loop_mode") == "loop_continuous"
                && element->getIntAttribute ("loop_end") > element->getIntAttribute ("loop_start"))
                element->removeAttribute ("loop_mode");
            return element;
        }
    };
}

int SfzReader::parseKey (const juce::String& textIn)
{
    const auto text = textIn.trim().toLowerCase();
    if (text.isEmpty())
        return -1;

    double number = 0.0;
    if (readNumber (text, number))
        return (number >= 0.0 && number <= 127.0 && number == std::floor (number)) ? (int) number : -1;

    static const int pitchClasses[] = { 9, 11, 0, 2, 4, 5, 7 }; // a b c d e f g
    const auto letter = text[0];
    if (letter < 'a' || letter > 'g')
        return -1;
    int pitch = pitchClasses[letter - 'a'];
    int i = 1;
    if (text[i] == '#')
    {
        ++pitch;
        ++i;
    }
    else if (text[i] == 'b')
    {
        --pitch;
        ++i;
    }

    // An octave has at most two digits (and a sign); longer ones are off the keyboard
    // and would overflow.
    const auto octaveText = text.substring (i);
    const auto octaveDigits = octaveText.substring (octaveText[0] == '-' ? 1 : 0);
    if (octaveDigits.isEmpty() || octaveDigits.length() > 2 || ! octaveDigits.containsOnly ("0123456789"))
        return -1;
    const int key = (octaveText.getIntValue() + 1) * 12 + pitch;
    return juce::isPositiveAndBelow (key, 128) ? key : -1;
}

juce::Result SfzReader::readText (const juce::String& text, const juce::File& baseFolder,
                                  const juce::String& sourceName, SfzInstrument& result)
{
    SfzInstrument read;
    Parser parser (baseFolder, read);
    auto parsed = parser.parse (text, sourceName, 0);
    if (parsed.wasOk())
        parsed = parser.finish (sourceName);
    if (parsed.failed())
        return juce::Result::fail (escapeControlCharacters (parsed.getErrorMessage()));

    result.groups.swapWith (read.groups);
    result.regions.swapWith (read.regions);
    std::swap (result.report, read.report);
    return juce::Result::ok();
}

juce::Result SfzReader::readBytes (const void* data, size_t size, const juce::File& baseFolder,
                                   const juce::String& sourceName, SfzInstrument& result)
{
    if (size > (size_t) maxFileSize)
        return juce::Result::fail (escapeControlCharacters (sourceName + ": larger than an SFZ file can be"));
    if (size > 0 && std::memchr (data, 0, size) != nullptr)
        return juce::Result::fail (escapeControlCharacters (sourceName + ": not an SFZ text file"));
    return readText (decode (data, size), baseFolder, sourceName, result);
}

juce::Result SfzReader::readFile (const juce::File& sfzFile, SfzInstrument& result)
{
    const auto name = escapeControlCharacters (sfzFile.getFullPathName());
    if (! sfzFile.existsAsFile())
        return juce::Result::fail ("cannot read " + name + ": no such file");
    if (sfzFile.getSize() > maxFileSize)
        return juce::Result::fail (name + ": larger than an SFZ file can be");
    juce::MemoryBlock data;
    if (! sfzFile.loadFileAsData (data))
        return juce::Result::fail ("cannot read " + name);
    return readBytes (data.getData(), data.getSize(), sfzFile.getParentDirectory(), sfzFile.getFullPathName(), result);
}

juce::String SfzReader::escapeControlCharacters (const juce::String& text)
{
    const auto isControl = [] (juce::juce_wchar c) { return c < 0x20 || (c >= 0x7f && c < 0xa0); };
    bool any = false;
    for (auto c : text)
        any = any || isControl (c);
    if (! any)
        return text;

    juce::String escaped;
    escaped.preallocateBytes (text.getNumBytesAsUTF8() + 16);
    for (auto c : text)
        escaped += isControl (c) ? "\\x" + juce::String::toHexString ((int) c).paddedLeft ('0', 2)
                                 : juce::String::charToString (c);
    return escaped;
}
