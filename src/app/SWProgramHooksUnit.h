#pragma once

// Connects the main window to the windows and steps of the other subsystems: the analyser, the
// output tagging and the properties window.
class TSWProgramHooks {
public:
  TSWProgramHooks() = delete;
  // Sets TSPWMainForm::Hooks() Analyse, SilentAnalysis and ShowProperties; the join's tagging is
  // the output tagging itself.
  static void Install();
};
