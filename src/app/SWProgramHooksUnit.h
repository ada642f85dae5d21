#pragma once

// Connects the main window to the windows and steps of the other subsystems: the analyser, the
// output tagging, the properties window, the libraries the About window lists and the update check.
class TSWProgramHooks {
public:
  TSWProgramHooks() = delete;
  // Sets TSPWMainForm::Hooks() Analyse, SilentAnalysis, ShowProperties and Libraries, and the
  // Options window's "Check for Updates..."; the join's tagging is the output tagging itself.
  static void Install();
};
