// Form descriptions, bind rules, size texts and the target-folder rule: the
// parts of the wizard pages that need no window.
#include "SetupTestSupport.h"
#include "engine/TVariableManager.h"
#include "ui/TBindRules.h"
#include "ui/TFormFile.h"
#include "ui/TPageTexts.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

using namespace ostrel;

TEST(FormFile, NestedObjectsKeepTheirPropertiesInOrder)
{
    // Property names match without regard to case, lines starting with // are skipped, '' stands
    // for a quote inside a string, + joins strings across lines, and a list in parentheses becomes
    // its items joined by newlines.
    auto form = parseForm("object welcome: TPoolTemplate\r\n"
                          "  Caption = 'Welcome to the $TITLE$ Setup'\r\n"
                          "  // a comment line\r\n"
                          "  Width = 503\r\n"
                          "  object Intro: TLabel\r\n"
                          "    Caption = 'It''s ' +\r\n"
                          "      'joined'\r\n"
                          "    Font.Style = bold\r\n"
                          "  end\r\n"
                          "  object Kind: TComboBox\r\n"
                          "    Items = (\r\n"
                          "      'Typical'\r\n"
                          "      'Custom, all')\r\n"
                          "  end\r\n"
                          "end\r\n");
    EXPECT_EQ(form->name, "welcome");
    EXPECT_EQ(form->kind, "TPoolTemplate");
    EXPECT_EQ(form->text("caption"), "Welcome to the $TITLE$ Setup");
    EXPECT_EQ(form->number("Width"), 503);
    // A missing property returns the given default.
    EXPECT_EQ(form->number("Height", 7), 7);
    ASSERT_EQ(form->children.size(), 2u);
    // Lines count from 1, and an object's line is the one holding its object keyword.
    EXPECT_EQ(form->children[0]->line, 5);
    EXPECT_EQ(form->children[0]->text("Caption"), "It's joined");
    EXPECT_EQ(form->children[0]->text("Font.Style"), "bold");
    EXPECT_EQ(form->children[1]->text("Items"), "Typical\nCustom, all");
}

TEST(FormFile, BadInputNamesTheLine)
{
    struct Case {
        const char* text;
        int line;
        const char* says;
    };
    const Case cases[] = {
        {"", 0, "empty"},
        {"object page: TPoolTemplate\n  Width = 1\n", 2, "no \"end\""},
        {"object page TPoolTemplate\nend\n", 1, "object Name: Kind"},
        {"object page: TPoolTemplate\n  Width 12\nend\n", 2, "Property = value"},
        {"object page: TPoolTemplate\n  Caption = 'open\nend\n", 2, "unterminated"},
        {"object page: TPoolTemplate\n  Width = 1\n  width = 2\nend\n", 3, "twice"},
        {"object page: TPoolTemplate\n  Caption = two words\nend\n", 2, "value"},
        {"object page: TPoolTemplate\nend\nend\n", 3, "after the last"},
        {"object page: TPoolTemplate\n  Items = ('a'\n", 2, "without \")\""},
        {"object page: TPoolTemplate\n  Caption = \nend\n", 2, "no value"},
    };
    for (const Case& c : cases) {
        try {
            parseForm(c.text, "page.dfm");
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const TFormError& e) {
            EXPECT_EQ(e.line, c.line) << c.text << " -> " << e.what();
            EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
            // Every message starts with the file name that was given, followed by "line ".
            EXPECT_EQ(std::string(e.what()).rfind("page.dfm, line ", 0), 0u) << e.what();
        }
    }
    // A file that cannot be read also throws TFormError instead of returning an empty form.
    EXPECT_THROW(loadForm("/nonexistent/page.dfm"), TFormError);
}

namespace {

// Properties in a map: enough to see what the rules read and write.
class Properties : public TPropertyAccess {
public:
    std::map<std::string, std::string> values; // "Control.Property" upper-cased
    bool get(const std::string& c, const std::string& p, std::string& v) const override
    {
        // Keys are upper-cased on every lookup, so rules may name controls in any case.
        auto it = values.find(upperCased(c + "." + p));
        if (it == values.end()) return false;
        v = it->second;
        return true;
    }
    // Only keys already in the map are written, so a rule aimed at an unknown property changes
    // nothing.
    void set(const std::string& c, const std::string& p, const std::string& v) override
    {
        auto it = values.find(upperCased(c + "." + p));
        if (it != values.end()) it->second = v;
    }
};

} // namespace

TEST(BindRules, RulesFollowTheControlsInFileOrder)
{
    // The garbage line is dropped and the other five are kept, including the rule that names a
    // control which does not exist.
    TBindRules rules = TBindRules::parse("IF (CheckBox1.Checked = True)  THEN  Next.Enabled := True;\r\n"
                                         "IF (CheckBox1.Checked <> True)  THEN  Next.Enabled := False;\r\n"
                                         "garbage line\r\n"
                                         "IF (Edit1.Text = Edit2.Text)  THEN  Label1.Caption := Edit1.Text;\r\n"
                                         "IF (Missing.Text = x)  THEN  Label1.Caption := never;\r\n"
                                         "IF (Edit1.Text = )  THEN  Label2.Caption := empty;\r\n");
    ASSERT_EQ(rules.rules().size(), 5u);
    Properties p;
    p.values = {{"CHECKBOX1.CHECKED", "False"}, {"NEXT.ENABLED", "True"}, {"EDIT1.TEXT", "same"},
                {"EDIT2.TEXT", "same"},         {"LABEL1.CAPTION", ""},   {"LABEL2.CAPTION", ""}};
    // First pass: Checked is False, so only the <> rule fires and Next.Enabled becomes False;
    // Edit1 and Edit2 both read "same", so Label1 gets Edit1's text; Edit1 is not empty, so Label2
    // stays "". The Missing rule cannot read its control and sets nothing.
    rules.apply(p);
    EXPECT_EQ(p.values["NEXT.ENABLED"], "False");
    EXPECT_EQ(p.values["LABEL1.CAPTION"], "same"); // both sides read as properties
    EXPECT_EQ(p.values["LABEL2.CAPTION"], "");

    // Second pass: Checked is True, and Edit1 is empty and differs from Edit2, so Next is enabled,
    // Label1 keeps "same" and Label2 gets "empty".
    p.values["CHECKBOX1.CHECKED"] = "True";
    p.values["EDIT2.TEXT"] = "other";
    p.values["EDIT1.TEXT"] = "";
    rules.apply(p);
    EXPECT_EQ(p.values["NEXT.ENABLED"], "True");
    EXPECT_EQ(p.values["LABEL2.CAPTION"], "empty");
    // A missing rules file gives an empty rule set instead of throwing.
    EXPECT_EQ(TBindRules::load("/nonexistent.oqaf").rules().size(), 0u);
}

TEST(PageTexts, SizesChooseTheirUnitAndGroupDigits)
{
    struct Case {
        long long bytes;
        const char* text;
    };
    // Below 1 MiB the size stays in bytes, below 1 GiB it is shown in KB and above that in MB,
    // each truncated: 1234567 / 1024 is 1205.6, shown as 1,205 KB, and 1073741823 bytes is just
    // under 1,048,576 KB. The unit is picked by magnitude, so negatives mirror positives.
    const Case cases[] = {
        {0, "0 bytes"},          {999, "999 bytes"},           {1234567, "1,205 KB"},    {1048575, "1,048,575 bytes"},
        {1048576, "1,024 KB"},   {1073741823, "1,048,575 KB"}, {1073741824, "1,024 MB"}, {5368709120LL, "5,120 MB"},
        {-2048, "-2,048 bytes"}, {-5368709120LL, "-5,120 MB"}, // a shortfall reads in the same unit as a surplus
    };
    for (const Case& c : cases) EXPECT_EQ(sizeText(c.bytes), c.text) << c.bytes;
    EXPECT_EQ(groupedDigits(1234567), "1,234,567");
    EXPECT_EQ(groupedDigits(-100), "-100");
    // The unit names can be replaced, given in the order bytes, KB, MB.
    EXPECT_EQ(sizeText(2048, {"Bytes", "Ko", "Mo"}), "2,048 Bytes");
}

TEST(PageTexts, BrowsingKeepsTheMissingPartOfTheTarget)
{
    test::TempFolder t;
    std::filesystem::create_directories(t / "opt");
    const std::string base = t.path() + "opt";
    auto exists = [](const std::string& f) { return std::filesystem::is_directory(f); };
    // The remainder is the part below the deepest folder that exists, with backslashes turned into
    // slashes and a trailing separator dropped; a path that exists in full leaves nothing.
    EXPECT_EQ(missingRemainder(base + "/Vendor/App", exists), "Vendor/App");
    EXPECT_EQ(missingRemainder(base + "\\Vendor\\App\\", exists), "Vendor/App");
    EXPECT_EQ(missingRemainder(base, exists), "");

    struct Case {
        const char* target;
        const char* chosen;
        const char* remainder;
        const char* result;
    };
    // A chosen folder that already holds the target keeps the target; the comparison ignores case
    // and works by whole path parts. Otherwise the remainder is added to the chosen folder, so
    // /opt/Vendor does not hold /opt/VendorTools, and an empty remainder gives the chosen folder
    // alone.
    const Case cases[] = {
        {"/opt/Vendor/App", "/media/disk", "Vendor/App", "/media/disk/Vendor/App"},
        {"/opt/Vendor/App", "/", "Vendor/App", "/opt/Vendor/App"},    // the root holds everything
        {"/opt/Vendor/App", "/OPT", "Vendor/App", "/opt/Vendor/App"}, // inside: stays
        {"/opt/Vendor/App", "/opt/Vendor/App/", "Vendor/App", "/opt/Vendor/App"},
        {"/opt/VendorTools/App", "/opt/Vendor", "VendorTools/App", "/opt/Vendor/VendorTools/App"},
        {"/srv/App", "/home/me", "", "/home/me"},
        {"C:\\opt\\Vendor", "D:\\", "Vendor", "D:/Vendor"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(targetAfterBrowse(c.target, c.chosen, c.remainder), c.result) << c.target << " + " << c.chosen;
}
