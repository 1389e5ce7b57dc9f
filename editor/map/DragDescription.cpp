/*
 * Joins and splits a comma-separated list of paths, quoting as the header describes. split runs a
 * two-state scanner. Outside quotes, a comma ends a token, and a quote opens quoting only before
 * any non-blank text. Inside quotes, a doubled quote gives one quote and a single quote closes.
 * Empty tokens are dropped.
 */
#include "DragDescription.h"

namespace DragDescription
{
    juce::String join (const juce::StringArray& paths)
    {
        juce::StringArray parts;
        for (auto& p : paths)
            parts.add (p.containsAnyOf (",\"") ? "\"" + p.replace ("\"", "\"\"") + "\"" : p);
        return parts.joinIntoString (",");
    }

    juce::StringArray split (const juce::String& description)
    {
        juce::StringArray paths;
        juce::String token;
        bool quoted = false, wasQuoted = false;

        auto endToken = [&] {
            // Unquoted tokens are trimmed, as hand-written lists have blanks after commas.
            auto path = wasQuoted ? token : token.trim();
            if (path.isNotEmpty())
                paths.add (path);
            token.clear();
            wasQuoted = false;
        };

        for (auto p = description.getCharPointer(); ! p.isEmpty(); ++p)
        {
            const auto c = *p;
            if (quoted)
            {
                if (c != '"')
                    token += c;
                else if (*(p + 1) == '"')
                {
                    token += c;
                    ++p;
                }
                else
                    quoted = false;
            }
            else if (c == ',')
                endToken();
            else if (c == '"' && token.trim().isEmpty())
            {
                token.clear();
                quoted = wasQuoted = true;
            }
            else
                token += c;
        }
        endToken();
        return paths;
    }
}
