/*
 * Builds the editor's icons from SVG text held in the code. Each function fills the placeholders
 * of its drawing and parses it through fromSvg into a new drawable that the caller owns. Shaded
 * icons first pass through shaded, which swaps the $-placeholders for the colours of the normal,
 * pressed or disabled shade, so one drawing gives all three looks. The group and ungroup keys
 * share one cap template whose ARROWS and LETTERS placeholders are filled before shading.
 * dragImage is the exception: it paints paths straight onto an image instead of parsing SVG.
 */
#include "EditorIcons.h"

namespace EditorIcons
{
    namespace
    {
        // Placeholders in the drawings below, replaced by the colours of a shade.
        juce::String shaded (juce::String svg, Shade shade, const char* accent, const char* accent2 = "#d62828")
        {
            // Disabled overrides every colour, including the accent the caller passes in. Pressed
            // changes only the cap; the other placeholders keep their normal colours.
            const bool grey = shade == Shade::disabled;
            // $ACCENT2 must be replaced before $ACCENT, because "$ACCENT" is a prefix of
            // "$ACCENT2". In the other order, "$ACCENT2" would become the accent colour followed
            // by a stray "2".
            svg = svg.replace ("$CAP", grey ? "#9d9fa1" : (shade == Shade::pressed ? "#1c1c1c" : "#3a3d40"))
                      .replace ("$ACCENT2", grey ? "#c8c9ca" : accent2)
                      .replace ("$ACCENT", grey ? "#c8c9ca" : accent)
                      .replace ("$LIGHT", grey ? "#e4e4e4" : "#ffffff")
                      // Every colour of a drawing greys out when disabled, or the icon
                      // still looks ready to press (lenses, outlines).
                      .replace ("$LENS", grey ? "#dcdee0" : "#9fd3ff")
                      .replace ("$EDGE", grey ? "#a9abad" : "#55702a");
            // Placeholders that a drawing does not contain are simply left out by replace, so each
            // drawing uses only the colours it needs.
            return svg;
        }

        // Shared 45 x 45 key cap with a faint highlight. The ARROWS placeholder sits inside a
        // group filled with $LIGHT, so every arrow path takes that fill without a colour of its
        // own.
        const char* const capWithArrows = R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 45 45">
  <rect x="4" y="4" width="37" height="37" rx="7" fill="$CAP"/>
  <rect x="6" y="5" width="33" height="30" rx="6" fill="#ffffff" fill-opacity="0.08"/>
  <g fill="$LIGHT">ARROWS</g>
  LETTERS
</svg>)svg";

        // The same arrow shape is placed at each of the four corners. Each copy is rotated to
        // point at the centre: from (6 6), a 45-degree turn points down and right, since SVG y
        // grows downward.
        const char* const inwardArrows = R"svg(<path d="M0 -1.6 L6 -1.6 L6 -4.2 L11 0 L6 4.2 L6 1.6 L0 1.6 Z" transform="translate(6 6) rotate(45)"/>
<path d="M0 -1.6 L6 -1.6 L6 -4.2 L11 0 L6 4.2 L6 1.6 L0 1.6 Z" transform="translate(39 6) rotate(135)"/>
<path d="M0 -1.6 L6 -1.6 L6 -4.2 L11 0 L6 4.2 L6 1.6 L0 1.6 Z" transform="translate(6 39) rotate(-45)"/>
<path d="M0 -1.6 L6 -1.6 L6 -4.2 L11 0 L6 4.2 L6 1.6 L0 1.6 Z" transform="translate(39 39) rotate(-135)"/>)svg";

        // The same arrow is placed around the centre instead, with each copy turned away from it.
        // For example, at (15 15) a 225-degree turn points up and left, toward the corner.
        const char* const outwardArrows = R"svg(<path d="M0 -1.6 L6 -1.6 L6 -4.2 L11 0 L6 4.2 L6 1.6 L0 1.6 Z" transform="translate(15 15) rotate(225)"/>
<path d="M0 -1.6 L6 -1.6 L6 -4.2 L11 0 L6 4.2 L6 1.6 L0 1.6 Z" transform="translate(30 15) rotate(-45)"/>
<path d="M0 -1.6 L6 -1.6 L6 -4.2 L11 0 L6 4.2 L6 1.6 L0 1.6 Z" transform="translate(15 30) rotate(135)"/>
<path d="M0 -1.6 L6 -1.6 L6 -4.2 L11 0 L6 4.2 L6 1.6 L0 1.6 Z" transform="translate(30 30) rotate(45)"/>)svg";
    }

    // The parsed XML document lives only for this call; createFromSVG builds a drawable of its own
    // from it.
    std::unique_ptr<juce::Drawable> fromSvg (const juce::String& svg)
    {
        return juce::Drawable::createFromSVG (*juce::parseXML (svg));
    }

    std::unique_ptr<juce::Drawable> drive()
    {
        // Fixed drawings with no placeholders: drive, disc, folder and laptop look the same in
        // every state.
        return fromSvg (R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 64 64">
  <rect x="8" y="6" width="48" height="52" rx="6" fill="#4a4d50" stroke="#2a2c2e" stroke-width="1.5"/>
  <circle cx="30" cy="28" r="17" fill="#b8bcc0" stroke="#7b8084"/>
  <circle cx="30" cy="28" r="4" fill="#5b5f63"/>
  <path d="M50 12 L50 20 L36 38" stroke="#e6e6e6" stroke-width="3" fill="none" stroke-linecap="round"/>
  <circle cx="50" cy="12" r="3" fill="#e6e6e6"/>
  <rect x="14" y="50" width="10" height="3" fill="#7cd07c"/>
</svg>)svg");
    }

    std::unique_ptr<juce::Drawable> disc()
    {
        return fromSvg (R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 64 64">
  <defs><linearGradient id="rainbow" x1="0" y1="0" x2="1" y2="1">
    <stop offset="0" stop-color="#ff6b6b"/><stop offset="0.25" stop-color="#ffd93d"/>
    <stop offset="0.5" stop-color="#6bcb77"/><stop offset="0.75" stop-color="#4d96ff"/>
    <stop offset="1" stop-color="#c77dff"/></linearGradient></defs>
  <circle cx="32" cy="32" r="27" fill="url(#rainbow)" stroke="#8c8c8c"/>
  <circle cx="32" cy="32" r="9" fill="#eeeeee" stroke="#8c8c8c"/>
  <circle cx="32" cy="32" r="3.5" fill="#ffffff" stroke="#8c8c8c"/>
</svg>)svg");
    }

    std::unique_ptr<juce::Drawable> folder()
    {
        return fromSvg (R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 64 64">
  <path d="M6 14 L24 14 L29 19 L58 19 L58 52 L6 52 Z" fill="#c9a86a" stroke="#8a6d3b" stroke-width="1.5"/>
  <path d="M6 24 L58 24 L58 52 L6 52 Z" fill="#e8d3a6" stroke="#8a6d3b" stroke-width="1.5"/>
</svg>)svg");
    }

    std::unique_ptr<juce::Drawable> laptop()
    {
        return fromSvg (R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 64 64">
  <rect x="12" y="12" width="40" height="28" rx="2" fill="#3b3e41"/>
  <rect x="15" y="15" width="34" height="22" fill="#3f8fe0"/>
  <path d="M6 44 L58 44 L54 52 L10 52 Z" fill="#a9adb1" stroke="#5c6064"/>
</svg>)svg");
    }

    std::unique_ptr<juce::Drawable> play (Shade shade)
    {
        // Only the disabled shade changes the triangle's colour; normal and pressed look alike.
        const auto colour = shade == Shade::disabled ? "#9d9fa1" : "#008fd4";
        // COLOUR is a local placeholder, filled here instead of through shaded.
        return fromSvg (juce::String (R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 40 40">
  <circle cx="20" cy="20" r="17" fill="#e3e4e5" stroke="#a4a6a8"/>
  <path d="M15 11 L29 20 L15 29 Z" fill="COLOUR"/>
</svg>)svg")
                            .replace ("COLOUR", colour));
    }

    std::unique_ptr<juce::Drawable> stop()
    {
        return fromSvg (R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 40 40">
  <circle cx="20" cy="20" r="17" fill="#e3e4e5" stroke="#a4a6a8"/>
  <rect x="13" y="13" width="14" height="14" rx="3" fill="#008fd4"/>
</svg>)svg");
    }

    std::unique_ptr<juce::Drawable> groupSamples (Shade shade)
    {
        // Both placeholders of the template are filled first, so the $ACCENT of the letter is
        // coloured by shaded together with the rest of the cap.
        auto svg = juce::String (capWithArrows).replace ("ARROWS", inwardArrows).replace ("LETTERS", R"svg(<text x="22.5" y="28" font-family="Sans" font-size="15" font-weight="bold" text-anchor="middle" fill="$ACCENT">G</text>)svg");
        return fromSvg (shaded (svg, shade, "#2e9cff"));
    }

    std::unique_ptr<juce::Drawable> ungroupSamples (Shade shade)
    {
        // Two letters need a smaller font than the single G to fit the same cap.
        auto svg = juce::String (capWithArrows).replace ("ARROWS", outwardArrows).replace ("LETTERS", R"svg(<text x="22.5" y="27" font-family="Sans" font-size="11" font-weight="bold" text-anchor="middle" fill="$ACCENT">UG</text>)svg");
        return fromSvg (shaded (svg, shade, "#ff4040"));
    }

    std::unique_ptr<juce::Drawable> groupVisibility (bool shown, Shade shade)
    {
        // WIDTH is filled before shading: the strike-through is 1.5 wide while the group is shown
        // and 4 while it is hidden.
        auto svg = juce::String (R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 45 45">
  <rect x="19" y="16" width="7" height="6" fill="$CAP"/>
  <circle cx="13" cy="25" r="9" fill="$CAP"/><circle cx="32" cy="25" r="9" fill="$CAP"/>
  <circle cx="13" cy="25" r="5.5" fill="$LENS"/><circle cx="32" cy="25" r="5.5" fill="$LENS"/>
  <path d="M6 38 L39 10" stroke="$ACCENT" stroke-width="WIDTH" stroke-linecap="round"/>
</svg>)svg")
                       .replace ("WIDTH", shown ? "1.5" : "4");
        return fromSvg (shaded (svg, shade, "#e02020"));
    }

    std::unique_ptr<juce::Drawable> moveGroup (bool up, Shade shade)
    {
        // One upward arrow serves both directions. For down, TRANSFORM becomes a 180-degree turn
        // about (11.5 11.5), the centre of the 23 x 23 box. For up, it becomes empty.
        auto svg = juce::String (R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 23 23">
  <path d="M11.5 3 L20 12 L15 12 L15 20 L8 20 L8 12 L3 12 Z" fill="$ACCENT" stroke="$EDGE" stroke-width="0.8" TRANSFORM/>
</svg>)svg")
                       .replace ("TRANSFORM", up ? "" : R"svg(transform="rotate(180 11.5 11.5)")svg");
        // The accent depends on the shade here, but a disabled shade still turns grey, because
        // shaded replaces the accent when disabled.
        return fromSvg (shaded (svg, shade, shade == Shade::pressed ? "#8fb33a" : "#b5d94f"));
    }

    std::unique_ptr<juce::Drawable> removeGroup (Shade shade)
    {
        auto svg = juce::String (R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 33">
  <rect x="3" y="6" width="18" height="3" rx="1" fill="$ACCENT"/>
  <rect x="9" y="3" width="6" height="3" rx="1" fill="$ACCENT"/>
  <path d="M5 10 L19 10 L17.5 30 L6.5 30 Z" fill="$ACCENT"/>
  <path d="M9 13 L9.5 27 M12 13 L12 27 M15 13 L14.5 27" stroke="$LIGHT" stroke-opacity="0.6" stroke-width="1.2"/>
</svg>)svg");
        // The lid, handle and bin take the accent. The $LIGHT stripes are drawn at 0.6 opacity
        // over it.
        return fromSvg (shaded (svg, shade, shade == Shade::pressed ? "#0c4a4a" : "#17706f"));
    }

    std::unique_ptr<juce::Drawable> closeButton (bool over)
    {
        // When the pointer is over the button, a white ring with a white cross is shown;
        // otherwise, a solid white disc with a black cross.
        return fromSvg (over ? R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 20 20">
  <circle cx="10" cy="10" r="8" fill="none" stroke="#ffffff" stroke-width="1.5"/>
  <path d="M6.5 6.5 L13.5 13.5 M13.5 6.5 L6.5 13.5" stroke="#ffffff" stroke-width="2"/>
</svg>)svg"
                             : R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 20 20">
  <circle cx="10" cy="10" r="8" fill="#ffffff"/>
  <path d="M6.5 6.5 L13.5 13.5 M13.5 6.5 L6.5 13.5" stroke="#000000" stroke-width="2"/>
</svg>)svg");
    }

    std::unique_ptr<juce::Drawable> countTab()
    {
        // preserveAspectRatio none lets the tab stretch to any size without keeping its 54 x 28
        // proportions.
        return fromSvg (R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 54 28" preserveAspectRatio="none">
  <defs><linearGradient id="tab" x1="0" y1="0" x2="0" y2="1">
    <stop offset="0" stop-color="#f5f6f6"/><stop offset="1" stop-color="#bdbcbc"/></linearGradient></defs>
  <path d="M0.5 27.5 L0.5 4 Q0.5 0.5 4 0.5 L50 0.5 Q53.5 0.5 53.5 4 L53.5 27.5 Z" fill="url(#tab)" stroke="#8e8e8e"/>
</svg>)svg");
    }

    juce::Image dragImage (bool severalFiles)
    {
        // One sheet with a turned corner, 37 x 46; several: three sheets offset, 43 x 52.
        const int w = severalFiles ? 43 : 37, h = severalFiles ? 52 : 46;
        // The image is created cleared, so only the drawn sheets are opaque.
        juce::Image image (juce::Image::ARGB, w, h, true);
        juce::Graphics g (image);
        const int sheets = severalFiles ? 3 : 1;
        // Sheets are drawn from the back (i = 2) to the front (i = 0), so each sheet covers the
        // one before it. With three sheets, the origins are (6.5, 0.5), (3.5, 3.5) and (0.5, 6.5),
        // so the stack steps down and to the left.
        for (int i = sheets; --i >= 0;)
        {
            // The half-pixel offset puts the 1-pixel outlines on pixel centres. Each sheet is 35 x
            // 44, so the lowest front sheet reaches 0.5 + 35 = 35.5 by 6.5 + 44 = 50.5. That fits
            // the 43 x 52 stack image, and a single sheet (35.5 by 44.5) fits 37 x 46.
            const float x = 0.5f + (float) i * 3.0f, y = 0.5f + (float) (sheets - 1 - i) * 3.0f;
            juce::Path sheet;
            sheet.startNewSubPath (x, y);
            sheet.lineTo (x + 26.0f, y);
            sheet.lineTo (x + 35.0f, y + 9.0f);
            sheet.lineTo (x + 35.0f, y + 44.0f);
            sheet.lineTo (x, y + 44.0f);
            sheet.closeSubPath();
            g.setColour (juce::Colours::white);
            g.fillPath (sheet);
            g.setColour (juce::Colour (0xff707070));
            g.strokePath (sheet, juce::PathStrokeType (1.0f));
            // The fold: a vertical and then a horizontal line, 9 units each, meeting the diagonal
            // cut of the top-right corner.
            juce::Path corner;
            corner.startNewSubPath (x + 26.0f, y);
            corner.lineTo (x + 26.0f, y + 9.0f);
            corner.lineTo (x + 35.0f, y + 9.0f);
            g.strokePath (corner, juce::PathStrokeType (1.0f));
        }
        return image;
    }
}
