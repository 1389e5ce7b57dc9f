#pragma once

#include "TMsiCondition.h"
#include "TMsiDatabase.h"

#include <map>
#include <set>
#include <string>
#include <vector>

namespace ostrel {

// What a setup database asks for under a set of properties: the resolved
// folders, the selected features and components and the rows that belong to
// them. Every path it gives is checked to stay below its folder's root.
class TInstallerPlan {
public:
    struct Folder {
        std::string path; // with trailing "/"
        std::string root; // the property folder it was built from
    };
    struct Component {
        std::string name, directory, condition, keyPath;
        int attributes = 0;
    };
    struct File {
        std::string key, component, name;
        long long size = 0;
        int sequence = 0;
        std::string target; // resolved path
    };
    struct Media {
        int lastSequence = 0;
        std::string cabinet; // "#stream" embedded, else a file beside the package
    };

    std::map<std::string, std::string> properties; // case as written
    std::map<std::string, Folder> folders;
    std::map<std::string, Component> components;
    std::vector<File> files; // in sequence order
    std::vector<Media> media;
    std::vector<TMsiDatabase::Row> registryRows, shortcutRows, createFolderRows, removeFileRows;
    std::map<std::string, std::vector<std::string>> featureComponents; // feature -> components
    struct Feature {
        std::string parent;
        int level = 0;
    };
    std::map<std::string, Feature> features;

    // Reads the tables and the Property table's defaults. False with `error`.
    bool load(TMsiDatabase& db, std::string& error);
    // Overrides and the standard folders by ALLUSERS, then resolves folders
    // and file targets.
    bool resolve(const std::vector<std::pair<std::string, std::string>>& overrides, std::string& error);

    // The features to have locally after this run, given what is installed.
    std::set<std::string> chooseFeatures(const std::set<std::string>& installed) const;
    // The components of those features whose conditions hold.
    bool chooseComponents(const std::set<std::string>& features, std::set<std::string>& out, std::string& error) const;

    std::string property(const std::string& name) const;
    bool propertyIsTrue(const std::string& name) const;
    // Formats a table value; false with `error` for malformed text.
    bool format(const std::string& text, std::string& out, std::string& error) const;
    TMsiLookup lookup() const;

    // "short|long" -> long; validated as one name (no separators, no "..").
    static bool longName(const std::string& field, std::string& out, std::string& error);

    // Component states for conditions: installed before and chosen now.
    std::set<std::string> installedComponents, chosenComponents;
    std::set<std::string> installedFeatures, chosenFeatures;

private:
    bool resolveFolder(const std::string& id, int depth, std::string& error);
    void setStandardFolders();
    std::map<std::string, TMsiDatabase::Row> directoryRows_;
    std::vector<TMsiDatabase::Row> conditionRows_;
};

} // namespace ostrel
