#pragma once

#include <QString>

struct TMPEGNode;

// Turns analysis documents into HTML reports.
class TMPEGReportProducer {
public:
  // ATemplateFolder holds "mpega.xsl" and "labeling.xsl"; empty: the user's templates folder.
  explicit TMPEGReportProducer(const QString &ATemplateFolder = {});

  // Transforms the analysis document with "mpega.xsl" and saves the page as ADefaultFilename.
  // Returns that name, or an empty string when anything fails.
  QString CreateReport(const QString &AInData, const QString &ADefaultFilename) const;
  // The fixed page for a tested FLAC file; the name or an empty string.
  QString CreateFLACReport(const TMPEGNode &AData, const QString &ADefaultFilename) const;
  // Makes sure "<AName>.xsl" exists in the templates folder (copied from the program's templates
  // when missing) and returns its text; empty when it cannot be had.
  QString LoadXSLFromResource(const QString &AName, const QString &ASection) const;

  // The page as text; empty on failure.
  QString TransformReport(const QString &AInData) const;

private:
  QString TemplateFolder() const;
  QString FTemplateFolder;
};
