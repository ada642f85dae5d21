#pragma once

// Connects the main window to the windows and steps of the other subsystems: the analyser, the
// output tagging, the properties window and the libraries the About window lists.
class TSWProgramHooks {
public:
  TSWProgramHooks() = delete;
  // Sets TSPWMainForm::Hooks() Analyse, SilentAnalysis, TagResult, ShowProperties and Libraries.
  static void Install();
};
