#pragma once

#include <string>
#include <vector>

namespace ostrel {

// What a script run records for the installer to carry out: the property
// table with its parameter record form, the commands that ran, the
// components and the web media blocks that still have to be fetched.
class TRecordedInstallation {
public:
    static constexpr const char* predefinedComponent = "QELN-PREDEF-COMPONENT";

    struct Component {
        std::string name;
        bool selected = false;
        std::string description;
        long long size = 0; // bytes of the files attached to it
    };

    struct MediaBlock {
        std::string name;
        std::string archive;  // the block's ".7zip" in the payload folder
        std::string password; // unscrambled
        std::string targetFolder;
    };

    // Sets a property, replacing an earlier value of the same name (case
    // ignored) in place. CR LF pairs and lone line breaks become "$NEWLINE$"
    // so that every value stays one line.
    void setProperty(const std::string& name, const std::string& value);
    std::string property(const std::string& name) const; // empty when unset
    const std::vector<std::pair<std::string, std::string>>& properties() const { return properties_; }
    // The same pairs as lines: name, then value.
    std::vector<std::string> parameterRecords() const;

    void markExecuted(size_t command);
    bool executed(size_t command) const;
    const std::vector<size_t>& executedCommands() const { return executed_; }

    // Adds a component or redefines one of that name.
    void defineComponent(const Component& component);
    Component* component(const std::string& name);
    const std::vector<Component>& components() const { return components_; }

    void addMediaBlock(const MediaBlock& block) { media_.push_back(block); }
    const std::vector<MediaBlock>& mediaBlocks() const { return media_; }

    void clear();

    // The web media block that "Web Media Block" opened; empty when closed.
    std::string openMediaBlock;

private:
    std::vector<std::pair<std::string, std::string>> properties_;
    std::vector<size_t> executed_;
    std::vector<Component> components_;
    std::vector<MediaBlock> media_;
};

// Web media passwords are stored XOR-ed with their position and as hexadecimal
// pairs with their digits swapped. False for a text that is not such a form.
bool unscrambleMediaPassword(const std::string& scrambled, std::string& password);

} // namespace ostrel
