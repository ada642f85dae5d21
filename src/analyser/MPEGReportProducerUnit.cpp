/*
 * Turns an analysis document into an HTML report by running it through mpega.xsl with libxml2 and
 * libxslt, or builds a fixed page for a FLAC test result. The stylesheet comes from the templates
 * folder and is copied there from the program's data when missing. It is parsed from its file path
 * so that its include resolves next to it. Every page is saved as UTF-8 with a byte order mark and
 * CRLF line ends.
 */
#include "MPEGReportProducerUnit.h"

#include "MPEGAnalyserThreadUnit.h"
#include "PMKClassHelperUnit.h"
#include "SWGlobalUnit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <libxml/parser.h>
#include <libxml/xmlerror.h>
#include <libxslt/security.h>
#include <libxslt/transform.h>
#include <libxslt/xslt.h>
#include <libxslt/xsltInternals.h>
#include <libxslt/xsltutils.h>

#include <memory>
#include <mutex>

namespace {

struct TXmlDocFree {
  void operator()(xmlDoc *P) const { xmlFreeDoc(P); }
};
struct TXsltFree {
  void operator()(xsltStylesheet *P) const { xsltFreeStylesheet(P); }
};
struct TXsltContextFree {
  void operator()(xsltTransformContext *P) const { xsltFreeTransformContext(P); }
};
struct TSecurityFree {
  void operator()(xsltSecurityPrefs *P) const { xsltFreeSecurityPrefs(P); }
};
using TXmlDocPtr = std::unique_ptr<xmlDoc, TXmlDocFree>;
using TXsltPtr = std::unique_ptr<xsltStylesheet, TXsltFree>;

void Silent(void *, const char *, ...) {}

void InitLibraries() {
  static std::once_flag Once;
  // Runs once per process, because the parser setup and the error handlers are global to the
  // libraries.
  std::call_once(Once, [] {
    xmlInitParser();
    // Parse errors are reported by an empty result, not on the console.
    xmlSetGenericErrorFunc(nullptr, Silent);
    xsltSetGenericErrorFunc(nullptr, Silent);
  });
}

// The analysis document holds ASCII only; every character above is a reference.
constexpr int ParseOptions = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;

bool SaveText(const QString &AFilename, const QString &AText) {
  QString Text = AText;
  // Line ends become LF first, so existing CRLF pairs do not turn into CR CR LF when every LF
  // becomes CRLF.
  Text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  Text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
  // QSaveFile writes to a temporary file and replaces AFilename only on commit, so a failed write
  // leaves any old report in place.
  QSaveFile File(AFilename);
  if (!File.open(QIODevice::WriteOnly))
    return false;
  File.write("\xEF\xBB\xBF");
  File.write(Text.toUtf8());
  return File.commit();
}

// Takes text AIndex from the global text manager; without a global instance the fallback text is
// used.
QString Text(int AIndex, const char *AFallback) {
  if (TSWGlobal *G = TSWGlobal::Instance())
    return G->TM().MPEGAString(AIndex);
  return QString::fromLatin1(AFallback);
}

QString WithoutBrackets(QString AText) {
  AText.remove(QLatin1Char('<'));
  AText.remove(QLatin1Char('>'));
  return AText.toHtmlEscaped();
}

} // namespace

TMPEGReportProducer::TMPEGReportProducer(const QString &ATemplateFolder) : FTemplateFolder(ATemplateFolder) {}

// An explicit folder gets a trailing delimiter; otherwise the global templates path is used. Empty
// makes every load fail.
QString TMPEGReportProducer::TemplateFolder() const {
  if (!FTemplateFolder.isEmpty())
    return TPMKClassHelper::IncludeTrailingPathDelimiter(FTemplateFolder);
  if (TSWGlobal *G = TSWGlobal::Instance())
    return G->GetTemplatePath();
  return {};
}

QString TMPEGReportProducer::LoadXSLFromResource(const QString &AName, const QString &ASection) const {
  Q_UNUSED(ASection);
  const QString Folder = TemplateFolder();
  if (Folder.isEmpty())
    return {};
  const QString Target = Folder + AName + QStringLiteral(".xsl");
  // A failed copy is not reported here; the open below then fails and the result is empty.
  if (!QFileInfo::exists(Target)) {
    // The program's own copy sits in the templates folder beside it.
    if (TSWGlobal *G = TSWGlobal::Instance()) {
      const QString Source = G->GetCommonDataPath() + QStringLiteral("templates/") + AName + QStringLiteral(".xsl");
      QDir().mkpath(Folder);
      QFile::copy(Source, Target);
    }
  }
  QFile File(Target);
  if (!File.open(QIODevice::ReadOnly))
    return {};
  return QString::fromUtf8(File.readAll());
}

QString TMPEGReportProducer::TransformReport(const QString &AInData) const {
  InitLibraries();
  // Called only so that mpega.xsl exists in the folder; its text is unused because the file is
  // parsed below.
  if (LoadXSLFromResource(QStringLiteral("mpega"), QStringLiteral("XSL")).isEmpty())
    return {};
  const QByteArray Data = AInData.toLatin1();
  TXmlDocPtr Input(xmlReadMemory(Data.constData(), int(Data.size()), "analysis.xml", nullptr, ParseOptions));
  if (!Input)
    return {};
  // Read from its file, so that its include of labeling.xsl resolves beside it.
  const QByteArray XslPath = QFile::encodeName(TemplateFolder() + QStringLiteral("mpega.xsl"));
  xmlDoc *XslDoc = xmlReadFile(XslPath.constData(), nullptr, ParseOptions);
  if (!XslDoc)
    return {};
  TXsltPtr Sheet(xsltParseStylesheetDoc(XslDoc)); // owns XslDoc from here on
  if (!Sheet) {
    // On failure the stylesheet did not take the document, so it is freed here.
    xmlFreeDoc(XslDoc);
    return {};
  }
  // The stylesheet may read files (its include and itself) but never write or go on the network.
  std::unique_ptr<xsltSecurityPrefs, TSecurityFree> Prefs(xsltNewSecurityPrefs());
  xsltSetSecurityPrefs(Prefs.get(), XSLT_SECPREF_WRITE_FILE, xsltSecurityForbid);
  xsltSetSecurityPrefs(Prefs.get(), XSLT_SECPREF_CREATE_DIRECTORY, xsltSecurityForbid);
  xsltSetSecurityPrefs(Prefs.get(), XSLT_SECPREF_READ_NETWORK, xsltSecurityForbid);
  xsltSetSecurityPrefs(Prefs.get(), XSLT_SECPREF_WRITE_NETWORK, xsltSecurityForbid);
  // Prefs is declared before Context, so it is destroyed after the context that uses it.
  std::unique_ptr<xsltTransformContext, TXsltContextFree> Context(xsltNewTransformContext(Sheet.get(), Input.get()));
  if (!Context)
    return {};
  xsltSetCtxtSecurityPrefs(Prefs.get(), Context.get());
  TXmlDocPtr Output(xsltApplyStylesheetUser(Sheet.get(), Input.get(), nullptr, nullptr, nullptr, Context.get()));
  // A transform can return a document yet end in an error state, for example when a security check
  // stops it. Both cases count as failure.
  if (!Output || Context->state != XSLT_STATE_OK)
    return {};
  xmlChar *Buffer = nullptr;
  int Length = 0;
  if (xsltSaveResultToString(&Buffer, &Length, Output.get(), Sheet.get()) != 0 || !Buffer)
    return {};
  const QString Result = QString::fromUtf8(reinterpret_cast<const char *>(Buffer), Length);
  // The buffer comes from libxml2 and goes back through xmlFree.
  xmlFree(Buffer);
  return Result;
}

QString TMPEGReportProducer::CreateReport(const QString &AInData, const QString &ADefaultFilename) const {
  const QString Page = TransformReport(AInData);
  if (Page.isEmpty() || !SaveText(ADefaultFilename, Page))
    return {};
  return ADefaultFilename;
}

QString TMPEGReportProducer::CreateFLACReport(const TMPEGNode &AData, const QString &ADefaultFilename) const {
  QString H;
  H += QStringLiteral(
      "<html>\n<head>\n<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">\n"
      "<title>MPEG Analyser</title>\n<style type=\"text/css\">\n"
      "body { font-family: Tahoma, Verdana, Arial, sans-serif; font-size: 8pt; }\n"
      ".pgtitle { font-size: 20pt; font-weight: bold; }\n"
      ".clsTableHead { font-size: 10pt; font-weight: bold; color: #ffffff; background-color: #37474f; padding: 4px; }\n"
      ".clsTableHeadRed { font-size: 10pt; font-weight: bold; color: #ffffff; background-color: #c62828; padding: 4px; }\n"
      ".clsTableHeadGreen { font-size: 10pt; font-weight: bold; color: #ffffff; background-color: #2e7d32; padding: 4px; }\n"
      ".clsSectionHeader { font-size: 12pt; font-weight: bold; }\n"
      ".bc { font-size: 8pt; font-weight: bold; }\n.bcr { font-size: 8pt; font-weight: bold; color: #c62828; }\n"
      ".nc { font-size: 8pt; }\ntd { font-size: 8pt; padding: 2px 6px 2px 2px; }\n"
      "</style>\n</head>\n<body>\n<p class=\"pgtitle\">FLAC Analysis</p>\n");
  // The file name is escaped, and the decoder's error and state texts also lose any angle
  // brackets.
  H += QStringLiteral("<p class=\"nc\">%1</p>\n").arg(AData.Filename.toHtmlEscaped());
  if (AData.HasFLACError) {
    H += QStringLiteral("<p class=\"clsTableHeadRed\">%1</p>\n").arg(Text(35, "The FLAC file contains errors.").toHtmlEscaped());
    H += QStringLiteral("<table>\n<tr><td class=\"bc\">FLAC Error message: </td><td class=\"bcr\">%1</td></tr>\n"
                        "<tr><td class=\"bc\">FLAC Decoder state: </td><td class=\"bcr\">%2</td></tr>\n</table>\n")
             .arg(WithoutBrackets(AData.FLACError), WithoutBrackets(AData.FLACState));
  } else {
    H += QStringLiteral("<p class=\"clsTableHeadGreen\">%1</p>\n")
             .arg(Text(34, "The FLAC file was decoded without errors.").toHtmlEscaped());
  }
  H += QStringLiteral("</body>\n</html>\n");
  return SaveText(ADefaultFilename, H) ? ADefaultFilename : QString();
}
