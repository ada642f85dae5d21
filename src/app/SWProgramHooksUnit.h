#pragma once

// Connects the main window to the windows and steps of the other subsystems: the analyser, the
// output tagging, the properties window and the update check.
class TSWProgramHooks {
public:
  TSWProgramHooks() = delete;
  // Sets TSPWMainForm::Hooks() Analyse, SilentAnalysis, TagResult and ShowProperties, and the
  // Options window's "Check for Updates...".
  static void Install();
};
