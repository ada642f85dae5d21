<?xml version="1.0" encoding="UTF-8"?>
<!-- The MPEG analysis report: turns the analyser's document into one HTML page. Labels come from
     labeling.xsl, which the program writes at start-up from the language file. The page keeps to
     the HTML and CSS that a plain rich-text viewer renders. -->
<xsl:stylesheet version="1.0"
    xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
    xmlns:color="urn:pelmorak:splicewell:color"
    exclude-result-prefixes="color">

  <xsl:include href="labeling.xsl"/>

  <xsl:output method="xml" encoding="UTF-8" indent="yes" omit-xml-declaration="yes"/>

  <!-- The palette: one place for the colours of the verdict and the severities. -->
  <color:palette>
    <color:entry name="good">#2e7d32</color:entry>
    <color:entry name="bad">#c62828</color:entry>
    <color:entry name="low">#f9a825</color:entry>
    <color:entry name="medium">#ef6c00</color:entry>
    <color:entry name="high">#c62828</color:entry>
    <color:entry name="head">#37474f</color:entry>
    <color:entry name="band">#eceff1</color:entry>
    <color:entry name="bar">#1e88e5</color:entry>
  </color:palette>
  <xsl:variable name="palette" select="document('')/xsl:stylesheet/color:palette/color:entry"/>

  <xsl:variable name="summary" select="/Analysis/Summary"/>
  <xsl:variable name="problems" select="count($summary/*[@value != '0'])"/>

  <xsl:template name="color">
    <xsl:param name="name"/>
    <xsl:value-of select="$palette[@name = $name]"/>
  </xsl:template>

  <xsl:template name="yesno">
    <xsl:param name="value"/>
    <xsl:choose>
      <xsl:when test="$value = '1' or $value = 'yes' or $value = '-1'"><xsl:value-of select="$T_028"/></xsl:when>
      <xsl:otherwise><xsl:value-of select="$T_029"/></xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <xsl:template name="row">
    <xsl:param name="label"/>
    <xsl:param name="value"/>
    <xsl:param name="unit"/>
    <tr>
      <td class="label"><xsl:value-of select="$label"/></td>
      <td class="value"><xsl:value-of select="$value"/><xsl:if test="$unit != ''"><xsl:text> </xsl:text><xsl:value-of select="$unit"/></xsl:if></td>
    </tr>
  </xsl:template>

  <xsl:template name="section">
    <xsl:param name="title"/>
    <h2>
      <xsl:attribute name="style">color: <xsl:call-template name="color"><xsl:with-param name="name" select="'head'"/></xsl:call-template>;</xsl:attribute>
      <xsl:value-of select="$title"/>
    </h2>
  </xsl:template>

  <xsl:template match="/">
    <html>
      <head>
        <meta http-equiv="Content-Type" content="text/html; charset=UTF-8"/>
        <title><xsl:value-of select="$T_001"/> - <xsl:value-of select="/Analysis/Overview/Filename/@value"/></title>
        <style type="text/css">
          body { font-family: Tahoma, Verdana, Arial, sans-serif; font-size: 9pt; }
          h1 { font-size: 16pt; margin-bottom: 2px; }
          h2 { font-size: 11pt; margin-top: 14px; margin-bottom: 4px; }
          table { border-collapse: collapse; }
          td, th { padding: 2px 8px 2px 4px; font-size: 9pt; vertical-align: top; }
          th { text-align: left; }
          td.label { font-weight: bold; }
          td.num { text-align: right; }
          p.verdict { font-size: 11pt; font-weight: bold; padding: 4px; }
        </style>
      </head>
      <body>
        <h1><xsl:value-of select="$T_001"/></h1>
        <p><xsl:value-of select="/Analysis/Overview/Path/@value"/><b><xsl:value-of select="/Analysis/Overview/Filename/@value"/></b></p>
        <xsl:apply-templates select="/Analysis/Summary"/>
        <xsl:apply-templates select="/Analysis/Overview"/>
        <xsl:apply-templates select="/Analysis/MPEGOverview"/>
        <xsl:apply-templates select="/Analysis/MPEGHeader"/>
        <xsl:apply-templates select="/Analysis/MPEGSyncErrors"/>
        <xsl:apply-templates select="/Analysis/Findings"/>
        <xsl:apply-templates select="/Analysis/BitrateDistribution"/>
        <xsl:apply-templates select="/Analysis/xing-tag"/>
        <xsl:apply-templates select="/Analysis/vbri-tag"/>
        <xsl:apply-templates select="/Analysis/lame-tag"/>
      </body>
    </html>
  </xsl:template>

  <xsl:template match="Summary">
    <xsl:variable name="state">
      <xsl:choose><xsl:when test="$problems = 0">good</xsl:when><xsl:otherwise>bad</xsl:otherwise></xsl:choose>
    </xsl:variable>
    <p class="verdict">
      <xsl:attribute name="style">color: #ffffff; background-color: <xsl:call-template name="color"><xsl:with-param name="name" select="$state"/></xsl:call-template>;</xsl:attribute>
      <xsl:choose>
        <xsl:when test="$problems = 0"><xsl:value-of select="$T_089"/></xsl:when>
        <xsl:otherwise><xsl:value-of select="$T_090"/></xsl:otherwise>
      </xsl:choose>
    </p>
    <xsl:call-template name="section"><xsl:with-param name="title" select="$T_081"/></xsl:call-template>
    <table>
      <xsl:call-template name="row"><xsl:with-param name="label" select="$T_082"/><xsl:with-param name="value" select="MPEGErrors/@value"/></xsl:call-template>
      <xsl:call-template name="row"><xsl:with-param name="label" select="$T_083"/><xsl:with-param name="value"><xsl:call-template name="yesno"><xsl:with-param name="value" select="BadVBR/@value"/></xsl:call-template></xsl:with-param></xsl:call-template>
      <xsl:call-template name="row"><xsl:with-param name="label" select="$T_084"/><xsl:with-param name="value"><xsl:call-template name="yesno"><xsl:with-param name="value" select="BadVBRHeader/@value"/></xsl:call-template></xsl:with-param></xsl:call-template>
      <xsl:call-template name="row"><xsl:with-param name="label" select="$T_085"/><xsl:with-param name="value"><xsl:call-template name="yesno"><xsl:with-param name="value" select="LeadingBytes/@value"/></xsl:call-template></xsl:with-param></xsl:call-template>
      <xsl:call-template name="row"><xsl:with-param name="label" select="$T_086"/><xsl:with-param name="value"><xsl:call-template name="yesno"><xsl:with-param name="value" select="BadAPIC/@value"/></xsl:call-template></xsl:with-param></xsl:call-template>
      <xsl:call-template name="row"><xsl:with-param name="label" select="$T_087"/><xsl:with-param name="value"><xsl:call-template name="yesno"><xsl:with-param name="value" select="NullFile/@value"/></xsl:call-template></xsl:with-param></xsl:call-template>
      <xsl:call-template name="row"><xsl:with-param name="label" select="$T_088"/><xsl:with-param name="value"><xsl:call-template name="yesno"><xsl:with-param name="value" select="BrokenXING/@value"/></xsl:call-template></xsl:with-param></xsl:call-template>
      <xsl:if test="Truncated">
        <xsl:call-template name="row"><xsl:with-param name="label" select="$T_092"/><xsl:with-param name="value"><xsl:call-template name="yesno"><xsl:with-param name="value" select="Truncated/@value"/></xsl:call-template></xsl:with-param></xsl:call-template>
        <xsl:call-template name="row"><xsl:with-param name="label" select="$T_093"/><xsl:with-param name="value" select="DamagedStretches/@value"/></xsl:call-template>
        <xsl:call-template name="row"><xsl:with-param name="label" select="$T_094"/><xsl:with-param name="value"><xsl:call-template name="yesno"><xsl:with-param name="value" select="TrailingJunk/@value"/></xsl:call-template></xsl:with-param></xsl:call-template>
        <xsl:call-template name="row"><xsl:with-param name="label" select="$T_095"/><xsl:with-param name="value"><xsl:call-template name="yesno"><xsl:with-param name="value" select="BadVBRCount/@value"/></xsl:call-template></xsl:with-param></xsl:call-template>
      </xsl:if>
    </table>
  </xsl:template>

  <xsl:template name="tagrow">
    <xsl:param name="label"/>
    <xsl:param name="tag"/>
    <tr>
      <td class="label"><xsl:value-of select="$label"/></td>
      <td class="value">
        <xsl:choose>
          <xsl:when test="$tag/@value = '1'"><xsl:value-of select="$T_012"/> (<xsl:value-of select="$tag/@size"/><xsl:text> </xsl:text><xsl:value-of select="$T_006"/>)</xsl:when>
          <xsl:otherwise><xsl:value-of select="$T_013"/></xsl:otherwise>
        </xsl:choose>
      </td>
    </tr>
  </xsl:template>

  <xsl:template match="Overview">
    <xsl:call-template name="section"><xsl:with-param name="title" select="$T_002"/></xsl:call-template>
    <table>
      <xsl:call-template name="row"><xsl:with-param name="label" select="$T_003"/><xsl:with-param name="value" select="Path/@value"/></xsl:call-template>
      <xsl:call-template name="row"><xsl:with-param name="label" select="$T_004"/><xsl:with-param name="value" select="Filename/@value"/></xsl:call-template>
      <xsl:call-template name="row"><xsl:with-param name="label" select="$T_005"/><xsl:with-param name="value" select="Filesize/@value"/><xsl:with-param name="unit" select="$T_006"/></xsl:call-template>
      <tr><td class="label" colspan="2"><xsl:value-of select="$T_007"/></td></tr>
      <xsl:call-template name="tagrow"><xsl:with-param name="label" select="$T_008"/><xsl:with-param name="tag" select="ID3v1"/></xsl:call-template>
      <xsl:call-template name="tagrow"><xsl:with-param name="label" select="$T_009"/><xsl:with-param name="tag" select="ID3v2"/></xsl:call-template>
      <xsl:call-template name="tagrow"><xsl:with-param name="label" select="$T_010"/><xsl:with-param name="tag" select="L3v2"/></xsl:call-template>
      <xsl:call-template name="tagrow"><xsl:with-param name="label" select="$T_011"/><xsl:with-param name="tag" select="APE2"/></xsl:call-template>
    </table>
  </xsl:template>

  <xsl:template match="MPEGOverview">
    <xsl:call-template name="section"><xsl:with-param name="title" select="$T_014"/></xsl:call-template>
    <table>
      <xsl:call-template name="row"><xsl:with-param name="label" select="$T_026"/><xsl:with-param name="value" select="Version/@value"/></xsl:call-template>
      <xsl:call-template name="row"><xsl:with-param name="label" select="$T_027"/><xsl:with-param name="value" select="Layer/@value"/></xsl:call-template>
      <xsl:call-template name="row"><xsl:with-param name="label" select="$T_019"/><xsl:with-param name="value" select="Bitrate/@value"/><xsl:with-param name="unit" select="$T_020"/></xsl:call-template>
      <xsl:call-template name="row"><xsl:with-param name="label" select="$T_021"/><xsl:with-param name="value"><xsl:call-template name="yesno"><xsl:with-param name="value" select="VBR/@value"/></xsl:call-template></xsl:with-param></xsl:call-template>
      <xsl:call-template name="row"><xsl:with-param name="label" select="$T_018"/><xsl:with-param name="value" select="Length/@value"/></xsl:call-template>
      <xsl:call-template name="row"><xsl:with-param name="label" select="$T_023"/><xsl:with-param name="value" select="Channels/@value"/></xsl:call-template>
      <xsl:call-template name="row"><xsl:with-param name="label" select="$T_024"/><xsl:with-param name="value" select="Emphasis/@value"/></xsl:call-template>
      <xsl:call-template name="row"><xsl:with-param name="label" select="$T_022"/><xsl:with-param name="value" select="Encoder/@value"/></xsl:call-template>
      <xsl:call-template name="row"><xsl:with-param name="label" select="$T_025"/><xsl:with-param name="value" select="TotalFrames/@value"/></xsl:call-template>
      <xsl:call-template name="row"><xsl:with-param name="label" select="$T_015"/><xsl:with-param name="value" select="Start/@value"/><xsl:with-param name="unit" select="$T_006"/></xsl:call-template>
      <xsl:call-template name="row"><xsl:with-param name="label" select="$T_016"/><xsl:with-param name="value" select="End/@value"/><xsl:with-param name="unit" select="$T_006"/></xsl:call-template>
      <xsl:call-template name="row"><xsl:with-param name="label" select="$T_017"/><xsl:with-param name="value" select="Size/@value"/><xsl:with-param name="unit" select="$T_006"/></xsl:call-template>
    </table>
  </xsl:template>

  <xsl:template match="MPEGHeader">
    <xsl:call-template name="section"><xsl:with-param name="title" select="$T_040"/></xsl:call-template>
    <table>
      <xsl:call-template name="row"><xsl:with-param name="label" select="$T_041"/><xsl:with-param name="value" select="FirstSync/@value"/></xsl:call-template>
      <xsl:call-template name="row"><xsl:with-param name="label" select="$T_042"/><xsl:with-param name="value" select="NumberOfSyncs/@value"/></xsl:call-template>
      <xsl:call-template name="row"><xsl:with-param name="label" select="$T_043"/><xsl:with-param name="value"><xsl:call-template name="yesno"><xsl:with-param name="value" select="CompleteFile/@value"/></xsl:call-template></xsl:with-param></xsl:call-template>
      <xsl:call-template name="row"><xsl:with-param name="label" select="$T_044"/><xsl:with-param name="value" select="BadLeadingData/@value"/><xsl:with-param name="unit" select="$T_006"/></xsl:call-template>
    </table>
  </xsl:template>

  <xsl:template match="MPEGSyncErrors">
    <xsl:call-template name="section"><xsl:with-param name="title" select="$T_030"/></xsl:call-template>
    <xsl:choose>
      <xsl:when test="not(MPEGSyncError)"><p><xsl:value-of select="$T_031"/></p></xsl:when>
      <xsl:otherwise>
        <table>
          <tr><th>#</th><th><xsl:value-of select="$T_032"/></th><th><xsl:value-of select="$T_033"/></th><th><xsl:value-of select="$T_034"/></th><th><xsl:value-of select="$T_035"/></th><th></th></tr>
          <xsl:for-each select="MPEGSyncError">
            <tr>
              <td class="num"><xsl:value-of select="position()"/></td>
              <td>
                <font>
                  <xsl:attribute name="color"><xsl:call-template name="color"><xsl:with-param name="name" select="@score"/></xsl:call-template></xsl:attribute>
                  <b>
                    <xsl:choose>
                      <xsl:when test="@score = 'low'"><xsl:value-of select="$T_036"/></xsl:when>
                      <xsl:when test="@score = 'medium'"><xsl:value-of select="$T_037"/></xsl:when>
                      <xsl:otherwise><xsl:value-of select="$T_038"/></xsl:otherwise>
                    </xsl:choose>
                  </b>
                </font>
              </td>
              <td class="num"><xsl:value-of select="Position"/></td>
              <td class="num"><xsl:value-of select="SyncNo"/></td>
              <td><xsl:value-of select="Time"/></td>
              <!-- A media fragment: a player that opens the link starts at this second. -->
              <td><a href="file://{/Analysis/Overview/Path/@value}{/Analysis/Overview/Filename/@value}#t={TimeInSeconds}"><xsl:value-of select="$T_039"/></a></td>
            </tr>
          </xsl:for-each>
        </table>
      </xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <!-- Damage the frame chain shows beyond sync errors: truncation, damaged stretches, junk and
       VBR header counts, each with its place in the file. -->
  <xsl:template match="Findings">
    <xsl:call-template name="section"><xsl:with-param name="title" select="$T_091"/></xsl:call-template>
    <xsl:choose>
      <xsl:when test="not(Finding)"><p><xsl:value-of select="$T_096"/></p></xsl:when>
      <xsl:otherwise>
        <table>
          <tr><th>#</th><th><xsl:value-of select="$T_097"/></th><th><xsl:value-of select="$T_033"/></th><th><xsl:value-of select="$T_098"/></th></tr>
          <xsl:for-each select="Finding">
            <tr>
              <td class="num"><xsl:value-of select="position()"/></td>
              <td>
                <font>
                  <xsl:attribute name="color"><xsl:call-template name="color"><xsl:with-param name="name" select="'high'"/></xsl:call-template></xsl:attribute>
                  <b><xsl:value-of select="."/></b>
                </font>
              </td>
              <td class="num"><xsl:value-of select="@position"/></td>
              <td class="num"><xsl:value-of select="@length"/></td>
            </tr>
          </xsl:for-each>
        </table>
      </xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <xsl:template match="BitrateDistribution">
    <xsl:variable name="total" select="sum(Items/Item/Count/@value)"/>
    <xsl:variable name="barcolor"><xsl:call-template name="color"><xsl:with-param name="name" select="'bar'"/></xsl:call-template></xsl:variable>
    <xsl:call-template name="section"><xsl:with-param name="title" select="$T_077"/></xsl:call-template>
    <p><b><xsl:value-of select="$T_078"/>:</b><xsl:text> </xsl:text><xsl:value-of select="@CalculatedBitrate"/><xsl:text> </xsl:text><xsl:value-of select="$T_020"/></p>
    <xsl:if test="Items/Item">
      <table>
        <tr><th><xsl:value-of select="$T_019"/></th><th><xsl:value-of select="$T_079"/></th><th><xsl:value-of select="$T_080"/></th><th width="200"></th></tr>
        <xsl:for-each select="Items/Item">
          <xsl:variable name="share" select="Count/@value div $total * 100"/>
          <tr>
            <td class="num"><xsl:value-of select="Bitrate/@value"/><xsl:text> </xsl:text><xsl:value-of select="$T_020"/></td>
            <td class="num"><xsl:value-of select="Count/@value"/></td>
            <td class="num"><xsl:value-of select="format-number($share, '0.00')"/> %</td>
            <td width="200">
              <table width="{format-number($share * 2 + 1, '0')}" cellspacing="0" cellpadding="0">
                <tr><td bgcolor="{$barcolor}" height="10"></td></tr>
              </table>
            </td>
          </tr>
        </xsl:for-each>
      </table>
    </xsl:if>
  </xsl:template>

  <xsl:template match="xing-tag">
    <xsl:call-template name="section"><xsl:with-param name="title" select="$T_065"/></xsl:call-template>
    <table>
      <xsl:if test="frames"><xsl:call-template name="row"><xsl:with-param name="label" select="$T_066"/><xsl:with-param name="value" select="frames/@value"/></xsl:call-template></xsl:if>
      <xsl:if test="bytes"><xsl:call-template name="row"><xsl:with-param name="label" select="$T_067"/><xsl:with-param name="value" select="bytes/@value"/></xsl:call-template></xsl:if>
      <xsl:if test="toc"><xsl:call-template name="row"><xsl:with-param name="label" select="$T_068"/><xsl:with-param name="value" select="$T_012"/></xsl:call-template></xsl:if>
      <xsl:if test="quality"><xsl:call-template name="row"><xsl:with-param name="label" select="$T_069"/><xsl:with-param name="value" select="quality/@value"/></xsl:call-template></xsl:if>
    </table>
  </xsl:template>

  <xsl:template match="vbri-tag">
    <xsl:call-template name="section"><xsl:with-param name="title" select="$T_070"/></xsl:call-template>
    <table>
      <xsl:call-template name="row"><xsl:with-param name="label" select="$T_071"/><xsl:with-param name="value" select="version/@value"/></xsl:call-template>
      <xsl:call-template name="row"><xsl:with-param name="label" select="$T_069"/><xsl:with-param name="value" select="quality/@value"/></xsl:call-template>
      <xsl:call-template name="row"><xsl:with-param name="label" select="$T_067"/><xsl:with-param name="value" select="bytes/@value"/></xsl:call-template>
      <xsl:call-template name="row"><xsl:with-param name="label" select="$T_066"/><xsl:with-param name="value" select="frames/@value"/></xsl:call-template>
      <xsl:call-template name="row"><xsl:with-param name="label" select="$T_072"/><xsl:with-param name="value" select="toc-entries/@value"/></xsl:call-template>
      <xsl:call-template name="row"><xsl:with-param name="label" select="$T_073"/><xsl:with-param name="value" select="scale/@value"/></xsl:call-template>
      <xsl:call-template name="row"><xsl:with-param name="label" select="$T_074"/><xsl:with-param name="value" select="size/@value"/></xsl:call-template>
      <xsl:call-template name="row"><xsl:with-param name="label" select="$T_075"/><xsl:with-param name="value" select="frames-per-entry/@value"/></xsl:call-template>
      <xsl:call-template name="row"><xsl:with-param name="label" select="$T_076"/><xsl:with-param name="value" select="toc-size/@value"/></xsl:call-template>
    </table>
  </xsl:template>

  <xsl:template match="lame-tag">
    <xsl:call-template name="section"><xsl:with-param name="title" select="$T_045"/></xsl:call-template>
    <table>
      <xsl:call-template name="row"><xsl:with-param name="label" select="$T_046"/><xsl:with-param name="value" select="version/@value"/></xsl:call-template>
      <xsl:call-template name="row"><xsl:with-param name="label" select="$T_047"/><xsl:with-param name="value" select="tag-revision/@value"/></xsl:call-template>
      <xsl:call-template name="row"><xsl:with-param name="label" select="$T_048"/><xsl:with-param name="value" select="vbr-method/@value"/></xsl:call-template>
      <xsl:call-template name="row"><xsl:with-param name="label" select="$T_049"/><xsl:with-param name="value" select="lowpass/@value"/></xsl:call-template>
      <xsl:call-template name="row"><xsl:with-param name="label" select="$T_050"/><xsl:with-param name="value"><xsl:call-template name="yesno"><xsl:with-param name="value" select="nspsytune/@value"/></xsl:call-template></xsl:with-param></xsl:call-template>
      <xsl:call-template name="row"><xsl:with-param name="label" select="$T_051"/><xsl:with-param name="value"><xsl:call-template name="yesno"><xsl:with-param name="value" select="nssafejoint/@value"/></xsl:call-template></xsl:with-param></xsl:call-template>
      <xsl:call-template name="row"><xsl:with-param name="label" select="$T_052"/><xsl:with-param name="value"><xsl:call-template name="yesno"><xsl:with-param name="value" select="nogap-continued/@value"/></xsl:call-template></xsl:with-param></xsl:call-template>
      <xsl:call-template name="row"><xsl:with-param name="label" select="$T_053"/><xsl:with-param name="value"><xsl:call-template name="yesno"><xsl:with-param name="value" select="nogap-continuation/@value"/></xsl:call-template></xsl:with-param></xsl:call-template>
      <xsl:call-template name="row"><xsl:with-param name="label" select="$T_054"/><xsl:with-param name="value" select="ath/@value"/></xsl:call-template>
      <xsl:call-template name="row"><xsl:with-param name="label" select="$T_055"/><xsl:with-param name="value" select="minimum-bitrate/@value"/><xsl:with-param name="unit" select="$T_020"/></xsl:call-template>
      <xsl:call-template name="row"><xsl:with-param name="label" select="$T_056"/><xsl:with-param name="value"><xsl:call-template name="yesno"><xsl:with-param name="value" select="minimum-bitrate/@is-abr"/></xsl:call-template></xsl:with-param></xsl:call-template>
      <xsl:call-template name="row"><xsl:with-param name="label" select="$T_057"/><xsl:with-param name="value" select="encoder-delay/@value"/></xsl:call-template>
      <xsl:call-template name="row"><xsl:with-param name="label" select="$T_058"/><xsl:with-param name="value" select="padded-samples/@value"/></xsl:call-template>
      <xsl:call-template name="row"><xsl:with-param name="label" select="$T_059"/><xsl:with-param name="value" select="noise-shaping/@value"/></xsl:call-template>
      <xsl:call-template name="row"><xsl:with-param name="label" select="$T_060"/><xsl:with-param name="value" select="stereo-mode/@value"/></xsl:call-template>
      <xsl:call-template name="row"><xsl:with-param name="label" select="$T_061"/><xsl:with-param name="value"><xsl:call-template name="yesno"><xsl:with-param name="value" select="unwise/@value"/></xsl:call-template></xsl:with-param></xsl:call-template>
      <xsl:call-template name="row"><xsl:with-param name="label" select="$T_062"/><xsl:with-param name="value" select="input-freq/@value"/></xsl:call-template>
      <xsl:call-template name="row"><xsl:with-param name="label" select="$T_063"/><xsl:with-param name="value" select="gain/@value"/></xsl:call-template>
      <xsl:call-template name="row"><xsl:with-param name="label" select="$T_064"/><xsl:with-param name="value" select="surround/@value"/></xsl:call-template>
    </table>
  </xsl:template>

</xsl:stylesheet>
