#include <cstring>
#include <initializer_list>

#include "base/qvBase.h"

namespace {

struct LocaleAlias {
    const char *alias;
    const char *canonical;
};

// Aliases of locale names and the canonical name each stands for, grouped by
// canonical name; the row of empty strings ends the table.
const LocaleAlias qvLocaleAliasTable[] = {
    {"POSIX", "C"},
    {"POSIX-UTF2", "C"},
    {"C_C.C", "C"},
    {"C.en", "C"},
    {"English_United-States.437", "C"},
    {"C.iso88591", "en_US.ISO8859-1"},
    {"Cextend", "en_US.ISO8859-1"},
    {"Cextend.en", "en_US.ISO8859-1"},
    {"en", "en_US.ISO8859-1"},
    {"en_US", "en_US.ISO8859-1"},
    {"en_US.88591", "en_US.ISO8859-1"},
    {"en_US.88591.en", "en_US.ISO8859-1"},
    {"en_US.iso88591", "en_US.ISO8859-1"},
    {"en_US.ISO_8859-1", "en_US.ISO8859-1"},
    {"english_us.8859", "en_US.ISO8859-1"},
    {"english_us.ascii", "en_US.ISO8859-1"},
    {"american.iso88591", "en_US.ISO8859-1"},
    {"iso_8859_1", "en_US.ISO8859-1"},
    {"ISO8859-1", "en_US.ISO8859-1"},
    {"ISO-8859-1", "en_US.ISO8859-1"},
    {"C.iso885915", "en_US.ISO8859-15"},
    {"en_US.885915", "en_US.ISO8859-15"},
    {"en_US.885915.en", "en_US.ISO8859-15"},
    {"en_US.iso885915", "en_US.ISO8859-15"},
    {"en_US.ISO_8859-15", "en_US.ISO8859-15"},
    {"american.iso885915", "en_US.ISO8859-15"},
    {"iso_8859_15", "en_US.ISO8859-15"},
    {"ISO8859-15", "en_US.ISO8859-15"},
    {"ISO-8859-15", "en_US.ISO8859-15"},
    {"ar", "ar_AA.ISO8859-6"},
    {"ar_AA", "ar_AA.ISO8859-6"},
    {"arabic.iso88596", "ar_AA.ISO8859-6"},
    {"ar_SA.iso88596", "ar_SA.ISO8859-6"},
    {"bg", "bg_BG.ISO8859-5"},
    {"bg_BG", "bg_BG.ISO8859-5"},
    {"bg_BG.iso88595", "bg_BG.ISO8859-5"},
    {"bulgarian", "bg_BG.ISO8859-5"},
    {"cs", "cs_CZ.ISO8859-2"},
    {"cs_CS", "cs_CZ.ISO8859-2"},
    {"cs_CS.ISO8859-2", "cs_CZ.ISO8859-2"},
    {"cs_CZ", "cs_CZ.ISO8859-2"},
    {"cs_CZ.iso88592", "cs_CZ.ISO8859-2"},
    {"czech", "cs_CZ.ISO8859-2"},
    {"cz", "cz_CZ.ISO8859-2"},
    {"cz_CZ", "cz_CZ.ISO8859-2"},
    {"da", "da_DK.ISO8859-1"},
    {"da_DK", "da_DK.ISO8859-1"},
    {"da_DK.88591", "da_DK.ISO8859-1"},
    {"da_DK.88591.en", "da_DK.ISO8859-1"},
    {"da_DK.iso88591", "da_DK.ISO8859-1"},
    {"da_DK.ISO_8859-1", "da_DK.ISO8859-1"},
    {"danish.iso88591", "da_DK.ISO8859-1"},
    {"da_DK.885915", "da_DK.ISO8859-15"},
    {"da_DK.885915.en", "da_DK.ISO8859-15"},
    {"da_DK.iso885915", "da_DK.ISO8859-15"},
    {"da_DK.ISO_8859-15", "da_DK.ISO8859-15"},
    {"danish.iso885915", "da_DK.ISO8859-15"},
    {"de", "de_DE.ISO8859-1"},
    {"de_DE", "de_DE.ISO8859-1"},
    {"de_DE.88591", "de_DE.ISO8859-1"},
    {"de_DE.88591.en", "de_DE.ISO8859-1"},
    {"de_DE.iso88591", "de_DE.ISO8859-1"},
    {"de_DE.ISO_8859-1", "de_DE.ISO8859-1"},
    {"GER_DE.8859", "de_DE.ISO8859-1"},
    {"GER_DE.8859.in", "de_DE.ISO8859-1"},
    {"german_germany.8859", "de_DE.ISO8859-1"},
    {"de_AT", "de_AT.ISO8859-1"},
    {"de_AT.ISO_8859-1", "de_AT.ISO8859-1"},
    {"de_AT.ISO_8859-15", "de_AT.ISO8859-15"},
    {"de_CH", "de_CH.ISO8859-1"},
    {"de_CH.ISO_8859-1", "de_CH.ISO8859-1"},
    {"german.iso88591", "de_CH.ISO8859-1"},
    {"de_CH.ISO_8859-15", "de_CH.ISO8859-15"},
    {"german.iso885915", "de_CH.ISO8859-15"},
    {"de_DE.885915", "de_DE.ISO8859-15"},
    {"de_DE.885915.en", "de_DE.ISO8859-15"},
    {"de_DE.iso885915", "de_DE.ISO8859-15"},
    {"de_DE.ISO_8859-15", "de_DE.ISO8859-15"},
    {"ee", "ee_EE.ISO8859-4"},
    {"el", "el_GR.ISO8859-7"},
    {"el_GR", "el_GR.ISO8859-7"},
    {"el_GR.iso88597", "el_GR.ISO8859-7"},
    {"greek.iso88597", "el_GR.ISO8859-7"},
    {"en_AU", "en_AU.ISO8859-1"},
    {"en_AU.ISO_8859-1", "en_AU.ISO8859-1"},
    {"en_AU.ISO_8859-15", "en_AU.ISO8859-15"},
    {"en_CA", "en_CA.ISO8859-1"},
    {"en_CA.ISO_8859-1", "en_CA.ISO8859-1"},
    {"en_CA.ISO_8859-15", "en_CA.ISO8859-15"},
    {"en_GB", "en_GB.ISO8859-1"},
    {"en_GB.88591", "en_GB.ISO8859-1"},
    {"en_GB.88591.en", "en_GB.ISO8859-1"},
    {"en_GB.iso88591", "en_GB.ISO8859-1"},
    {"en_GB.ISO_8859-1", "en_GB.ISO8859-1"},
    {"en_UK", "en_GB.ISO8859-1"},
    {"ENG_GB.8859", "en_GB.ISO8859-1"},
    {"ENG_GB.8859.in", "en_GB.ISO8859-1"},
    {"english_uk.8859", "en_GB.ISO8859-1"},
    {"en_GB.885915", "en_GB.ISO8859-15"},
    {"en_GB.885915.en", "en_GB.ISO8859-15"},
    {"en_GB.iso885915", "en_GB.ISO8859-15"},
    {"en_GB.ISO_8859-15", "en_GB.ISO8859-15"},
    {"en_IE", "en_IE.ISO8859-1"},
    {"en_NZ", "en_NZ.ISO8859-1"},
    {"en_US.UTF-8", "en_US.utf"},
    {"univ.utf8", "en_US.utf"},
    {"universal.utf8@ucs4", "en_US.utf"},
    {"en_US.UTF-8", "en_US.utf"},
    {"es", "es_ES.ISO8859-1"},
    {"es_ES", "es_ES.ISO8859-1"},
    {"es_ES.88591", "es_ES.ISO8859-1"},
    {"es_ES.88591.en", "es_ES.ISO8859-1"},
    {"es_ES.iso88591", "es_ES.ISO8859-1"},
    {"es_ES.ISO_8859-1", "es_ES.ISO8859-1"},
    {"spanish_spain.8859", "es_ES.ISO8859-1"},
    {"spanish.iso88591", "es_ES.ISO8859-1"},
    {"es_AR", "es_AR.ISO8859-1"},
    {"es_BO", "es_BO.ISO8859-1"},
    {"es_CL", "es_CL.ISO8859-1"},
    {"es_CO", "es_CO.ISO8859-1"},
    {"es_CR", "es_CR.ISO8859-1"},
    {"es_EC", "es_EC.ISO8859-1"},
    {"es_ES.885915", "es_ES.ISO8859-15"},
    {"es_ES.885915.en", "es_ES.ISO8859-15"},
    {"es_ES.iso885915", "es_ES.ISO8859-15"},
    {"es_ES.ISO_8859-15", "es_ES.ISO8859-15"},
    {"spanish.iso885915", "es_ES.ISO8859-15"},
    {"es_GT", "es_GT.ISO8859-1"},
    {"es_MX", "es_MX.ISO8859-1"},
    {"es_NI", "es_NI.ISO8859-1"},
    {"es_PA", "es_PA.ISO8859-1"},
    {"es_PE", "es_PE.ISO8859-1"},
    {"es_PY", "es_PY.ISO8859-1"},
    {"es_SV", "es_SV.ISO8859-1"},
    {"es_UY", "es_UY.ISO8859-1"},
    {"es_VE", "es_VE.ISO8859-1"},
    {"et", "et_EE.ISO8859-4"},
    {"et_EE", "et_EE.ISO8859-4"},
    {"fi", "fi_FI.ISO8859-1"},
    {"fi_FI", "fi_FI.ISO8859-1"},
    {"fi_FI.88591", "fi_FI.ISO8859-1"},
    {"fi_FI.88591.en", "fi_FI.ISO8859-1"},
    {"fi_FI.iso88591", "fi_FI.ISO8859-1"},
    {"fi_FI.ISO_8859-1", "fi_FI.ISO8859-1"},
    {"finnish.iso88591", "fi_FI.ISO8859-1"},
    {"fi_FI.885915", "fi_FI.ISO8859-15"},
    {"fi_FI.885915.en", "fi_FI.ISO8859-15"},
    {"fi_FI.iso885915", "fi_FI.ISO8859-15"},
    {"fi_FI.ISO_8859-15", "fi_FI.ISO8859-15"},
    {"finnish.iso885915", "fi_FI.ISO8859-15"},
    {"fr", "fr_FR.ISO8859-1"},
    {"fr_FR", "fr_FR.ISO8859-1"},
    {"fr_FR.88591", "fr_FR.ISO8859-1"},
    {"fr_FR.88591.en", "fr_FR.ISO8859-1"},
    {"fr_FR.iso88591", "fr_FR.ISO8859-1"},
    {"fr_FR.ISO_8859-1", "fr_FR.ISO8859-1"},
    {"FRE_FR.8859", "fr_FR.ISO8859-1"},
    {"FRE_FR.8859.in", "fr_FR.ISO8859-1"},
    {"french_france.8859", "fr_FR.ISO8859-1"},
    {"fr_BE", "fr_BE.ISO8859-1"},
    {"fr_BE.88591", "fr_BE.ISO8859-1"},
    {"fr_BE.88591.en", "fr_BE.ISO8859-1"},
    {"fr_BE.ISO_8859-1", "fr_BE.ISO8859-1"},
    {"fr_BE.885915", "fr_BE.ISO8859-15"},
    {"fr_BE.885915.en", "fr_BE.ISO8859-15"},
    {"fr_BE.ISO_8859-15", "fr_BE.ISO8859-15"},
    {"fr_CA", "fr_CA.ISO8859-1"},
    {"fr_CA.88591", "fr_CA.ISO8859-1"},
    {"fr_CA.88591.en", "fr_CA.ISO8859-1"},
    {"fr_CA.iso88591", "fr_CA.ISO8859-1"},
    {"fr_CA.ISO_8859-1", "fr_CA.ISO8859-1"},
    {"c-french.iso88591", "fr_CA.ISO8859-1"},
    {"fr_CA.885915", "fr_CA.ISO8859-15"},
    {"fr_CA.885915.en", "fr_CA.ISO8859-15"},
    {"fr_CA.iso885915", "fr_CA.ISO8859-15"},
    {"fr_CA.ISO_8859-15", "fr_CA.ISO8859-15"},
    {"c-french.iso885915", "fr_CA.ISO8859-15"},
    {"fr_CH", "fr_CH.ISO8859-1"},
    {"fr_CH.88591", "fr_CH.ISO8859-1"},
    {"fr_CH.88591.en", "fr_CH.ISO8859-1"},
    {"fr_CH.ISO_8859-1", "fr_CH.ISO8859-1"},
    {"french.iso88591", "fr_CH.ISO8859-1"},
    {"fr_CH.885915", "fr_CH.ISO8859-15"},
    {"fr_CH.885915.en", "fr_CH.ISO8859-15"},
    {"fr_CH.ISO_8859-15", "fr_CH.ISO8859-15"},
    {"french.iso885915", "fr_CH.ISO8859-15"},
    {"fr_FR.885915", "fr_FR.ISO8859-15"},
    {"fr_FR.885915.en", "fr_FR.ISO8859-15"},
    {"fr_FR.iso885915", "fr_FR.ISO8859-15"},
    {"fr_FR.ISO_8859-15", "fr_FR.ISO8859-15"},
    {"hr", "hr_HR.ISO8859-2"},
    {"hr_HR", "hr_HR.ISO8859-2"},
    {"hr_HR.iso88592", "hr_HR.ISO8859-2"},
    {"hr_HR.ISO_8859-2", "hr_HR.ISO8859-2"},
    {"croatian", "hr_HR.ISO8859-2"},
    {"hu", "hu_HU.ISO8859-2"},
    {"hu_HU", "hu_HU.ISO8859-2"},
    {"hu_HU.iso88592", "hu_HU.ISO8859-2"},
    {"hungarian", "hu_HU.ISO8859-2"},
    {"is", "is_IS.ISO8859-1"},
    {"is_IS", "is_IS.ISO8859-1"},
    {"is_IS.iso88591", "is_IS.ISO8859-1"},
    {"is_IS.ISO_8859-1", "is_IS.ISO8859-1"},
    {"icelandic.iso88591", "is_IS.ISO8859-1"},
    {"is_IS.iso885915", "is_IS.ISO8859-15"},
    {"is_IS.ISO_8859-15", "is_IS.ISO8859-15"},
    {"icelandic.iso885915", "is_IS.ISO8859-15"},
    {"it", "it_IT.ISO8859-1"},
    {"it_IT", "it_IT.ISO8859-1"},
    {"it_IT.88591", "it_IT.ISO8859-1"},
    {"it_IT.88591.en", "it_IT.ISO8859-1"},
    {"it_IT.iso88591", "it_IT.ISO8859-1"},
    {"it_IT.ISO_8859-1", "it_IT.ISO8859-1"},
    {"italian.iso88591", "it_IT.ISO8859-1"},
    {"it_CH", "it_CH.ISO8859-1"},
    {"it_CH.ISO_8859-1", "it_CH.ISO8859-1"},
    {"it_CH.ISO_8859-15", "it_CH.ISO8859-15"},
    {"it_IT.885915", "it_IT.ISO8859-15"},
    {"it_IT.885915.en", "it_IT.ISO8859-15"},
    {"it_IT.iso885915", "it_IT.ISO8859-15"},
    {"it_IT.ISO_8859-15", "it_IT.ISO8859-15"},
    {"italian.iso885915", "it_IT.ISO8859-15"},
    {"iw", "iw_IL.ISO8859-8"},
    {"iw_IL", "iw_IL.ISO8859-8"},
    {"iw_IL.iso88598", "iw_IL.ISO8859-8"},
    {"hebrew.iso88598", "iw_IL.ISO8859-8"},
    {"ja", "ja_JP.eucJP"},
    {"ja_JP", "ja_JP.eucJP"},
    {"ja_JP.ujis", "ja_JP.eucJP"},
    {"ja_JP.eucJP", "ja_JP.eucJP"},
    {"Jp_JP", "ja_JP.eucJP"},
    {"ja_JP.AJEC", "ja_JP.eucJP"},
    {"ja_JP.EUC", "ja_JP.eucJP"},
    {"japanese.euc", "ja_JP.eucJP"},
    {"japan", "ja_JP.eucJP"},
    {"Japanese-EUC", "ja_JP.eucJP"},
    {"ja.JIS", "ja_JP.JIS7"},
    {"ja_JP.ISO-2022-JP", "ja_JP.JIS7"},
    {"ja_JP.JIS", "ja_JP.JIS7"},
    {"ja_JP.jis7", "ja_JP.JIS7"},
    {"ja.SJIS", "ja_JP.SJIS"},
    {"ja_JP.mscode", "ja_JP.SJIS"},
    {"ja_JP.SJIS", "ja_JP.SJIS"},
    {"japanese", "ja_JP.SJIS"},
    {"Japanese_Japan.932", "ja_JP.SJIS"},
    {"ko", "ko_KR.eucKR"},
    {"ko_KR", "ko_KR.eucKR"},
    {"ko_KR.EUC", "ko_KR.eucKR"},
    {"ko_KR.euc", "ko_KR.eucKR"},
    {"korean", "ko_KR.eucKR"},
    {"lt", "lt_LT.ISO8859-4"},
    {"lv", "lv_LV.ISO8859-4"},
    {"mk", "mk_MK.ISO8859-5"},
    {"mk_MK", "mk_MK.ISO8859-5"},
    {"nl", "nl_NL.ISO8859-1"},
    {"nl_NL", "nl_NL.ISO8859-1"},
    {"nl_NL.88591", "nl_NL.ISO8859-1"},
    {"nl_NL.88591.en", "nl_NL.ISO8859-1"},
    {"nl_NL.iso88591", "nl_NL.ISO8859-1"},
    {"nl_NL.ISO_8859-1", "nl_NL.ISO8859-1"},
    {"nl_BE", "nl_BE.ISO8859-1"},
    {"nl_BE.88591", "nl_BE.ISO8859-1"},
    {"nl_BE.88591.en", "nl_BE.ISO8859-1"},
    {"nl_BE.ISO_8859-1", "nl_BE.ISO8859-1"},
    {"dutch.iso88591", "nl_BE.ISO8859-1"},
    {"nl_BE.885915", "nl_BE.ISO8859-15"},
    {"nl_BE.885915.en", "nl_BE.ISO8859-15"},
    {"nl_BE.ISO_8859-15", "nl_BE.ISO8859-15"},
    {"dutch.iso885915", "nl_BE.ISO8859-15"},
    {"nl_NL.885915", "nl_NL.ISO8859-15"},
    {"nl_NL.885915.en", "nl_NL.ISO8859-15"},
    {"nl_NL.iso885915", "nl_NL.ISO8859-15"},
    {"nl_NL.ISO_8859-15", "nl_NL.ISO8859-15"},
    {"no", "no_NO.ISO8859-1"},
    {"no_NO", "no_NO.ISO8859-1"},
    {"no_NO.88591", "no_NO.ISO8859-1"},
    {"no_NO.88591.en", "no_NO.ISO8859-1"},
    {"no_NO.iso88591", "no_NO.ISO8859-1"},
    {"no_NO.ISO_8859-1", "no_NO.ISO8859-1"},
    {"norwegian.iso88591", "no_NO.ISO8859-1"},
    {"no_NO.885915", "no_NO.ISO8859-15"},
    {"no_NO.885915.en", "no_NO.ISO8859-15"},
    {"no_NO.iso885915", "no_NO.ISO8859-15"},
    {"no_NO.ISO_8859-15", "no_NO.ISO8859-15"},
    {"norwegian.iso885915", "no_NO.ISO8859-15"},
    {"pl", "pl_PL.ISO8859-2"},
    {"pl_PL", "pl_PL.ISO8859-2"},
    {"pl_PL.iso88592", "pl_PL.ISO8859-2"},
    {"polish", "pl_PL.ISO8859-2"},
    {"pt", "pt_PT.ISO8859-1"},
    {"pt_PT", "pt_PT.ISO8859-1"},
    {"pt_PT.88591", "pt_PT.ISO8859-1"},
    {"pt_PT.88591.en", "pt_PT.ISO8859-1"},
    {"pt_PT.iso88591", "pt_PT.ISO8859-1"},
    {"pt_PT.ISO_8859-1", "pt_PT.ISO8859-1"},
    {"portuguese.iso88591", "pt_PT.ISO8859-1"},
    {"pt_BR", "pt_BR.ISO8859-1"},
    {"portuguese_brazil.8859", "pt_BR.ISO8859-1"},
    {"pt_PT.885915", "pt_PT.ISO8859-15"},
    {"pt_PT.885915.en", "pt_PT.ISO8859-15"},
    {"pt_PT.iso885915", "pt_PT.ISO8859-15"},
    {"pt_PT.ISO_8859-15", "pt_PT.ISO8859-15"},
    {"portuguese.iso885915", "pt_PT.ISO8859-15"},
    {"ro", "ro_RO.ISO8859-2"},
    {"ro_RO", "ro_RO.ISO8859-2"},
    {"ro_RO.iso88592", "ro_RO.ISO8859-2"},
    {"rumanian", "ro_RO.ISO8859-2"},
    {"ru", "ru_RU.ISO8859-5"},
    {"ru_RU", "ru_RU.ISO8859-5"},
    {"ru_RU.iso88595", "ru_RU.ISO8859-5"},
    {"russian", "ru_RU.ISO8859-5"},
    {"sh", "sh_YU.ISO8859-2"},
    {"sh_YU", "sh_YU.ISO8859-2"},
    {"serbocroatian", "sh_YU.ISO8859-2"},
    {"sh_SP", "sh_YU.ISO8859-2"},
    {"sh_HR.iso88592", "sh_HR.ISO8859-2"},
    {"sk", "sk_SK.ISO8859-2"},
    {"sk_SK", "sk_SK.ISO8859-2"},
    {"sk_sK.iso88592", "sk_SK.ISO8859-2"},
    {"slovak", "sk_SK.ISO8859-2"},
    {"sl", "sl_CS.ISO8859-2"},
    {"sl_CS", "sl_CS.ISO8859-2"},
    {"slovene", "sl_CS.ISO8859-2"},
    {"sl_SI", "sl_SI.ISO8859-2"},
    {"sl_SI.iso88592", "sl_SI.ISO8859-2"},
    {"sp", "sp_YU.ISO8859-5"},
    {"sp_YU", "sp_YU.ISO8859-5"},
    {"sr_SP", "sr_SP.ISO8859-2"},
    {"sv", "sv_SE.ISO8859-1"},
    {"sv_SE", "sv_SE.ISO8859-1"},
    {"sv_SE.88591", "sv_SE.ISO8859-1"},
    {"sv_SE.88591.en", "sv_SE.ISO8859-1"},
    {"sv_SE.iso88591", "sv_SE.ISO8859-1"},
    {"sv_SE.ISO_8859-1", "sv_SE.ISO8859-1"},
    {"swedish.iso88591", "sv_SE.ISO8859-1"},
    {"sv_SE.885915", "sv_SE.ISO8859-15"},
    {"sv_SE.885915.en", "sv_SE.ISO8859-15"},
    {"sv_SE.iso885915", "sv_SE.ISO8859-15"},
    {"sv_SE.ISO_8859-15", "sv_SE.ISO8859-15"},
    {"swedish.iso885915", "sv_SE.ISO8859-15"},
    {"th_TH", "th_TH.TACTIS"},
    {"th_TH.tis620", "th_TH.TACTIS"},
    {"tr", "tr_TR.ISO8859-9"},
    {"tr_TR", "tr_TR.ISO8859-9"},
    {"tr_TR.iso88599", "tr_TR.ISO8859-9"},
    {"turkish.iso88599", "tr_TR.ISO8859-9"},
    {"zh_CN", "zh_CN.GBK"},
    {"zh_CN.EUC", "zh_CN.eucCN"},
    {"chinese-s", "zh_CN.eucCN"},
    {"zh_TW", "zh_TW.eucTW"},
    {"zh_TW.EUC", "zh_TW.eucTW"},
    {"zh_CN.big5", "zh_TW.eucTW"},
    {"chinese-t", "zh_TW.eucTW"},
    {"english.iso88591", "en_EN.ISO8859-1"},
    {"english.iso885915", "en_EN.ISO8859-15"},
    {"ja_JP.UTF8", "ja_JP.utf8"},
    {"ja_JP.UTF-8", "ja_JP.utf8"},
    {"", ""},
};

bool isEmpty(const char *text)
{
    return text == nullptr || text[0] == '\0';
}

// Copies the first length bytes of text when they fit with the terminator.
bool copyPart(char *buf, int bufSize, const char *text, size_t length)
{
    if (buf == nullptr || bufSize <= 0 || length >= static_cast<size_t>(bufSize)) return false;
    memcpy(buf, text, length);
    buf[length] = '\0';
    return true;
}

}  // namespace

const char *qvGetCanonicalLocaleName(const char *name)
{
    if (isEmpty(name)) return nullptr;
    for (const LocaleAlias *row = qvLocaleAliasTable; row->alias[0] != '\0'; row++) {
        if (strcmp(row->alias, name) == 0 || strcmp(row->canonical, name) == 0) return row->canonical;
    }
    return nullptr;
}

qvBool qvEqLocale(const char *name1, const char *name2)
{
    if (name1 == nullptr || name2 == nullptr) return name1 == name2;
    if (strcmp(name1, name2) == 0) return QV_TRUE;
    const char *canonical1 = qvGetCanonicalLocaleName(name1);
    const char *canonical2 = qvGetCanonicalLocaleName(name2);
    return canonical1 != nullptr && canonical2 != nullptr && strcmp(canonical1, canonical2) == 0;
}

qvBool qvGetLocaleLanguage(const char *name, char *buf, int buf_size)
{
    const char *canonical = qvGetCanonicalLocaleName(name);
    if (canonical == nullptr) return QV_FALSE;
    if (strcmp(canonical, "C") == 0) canonical = "en";
    return copyPart(buf, buf_size, canonical, strcspn(canonical, "_"));
}

qvBool qvGetLocaleCharset(const char *name, char *buf, int buf_size)
{
    const char *canonical = qvGetCanonicalLocaleName(name);
    if (canonical == nullptr) return QV_FALSE;
    if (strcmp(canonical, "C") == 0) return copyPart(buf, buf_size, "", 0);
    const char *dot = strrchr(canonical, '.');
    if (dot == nullptr || dot[1] == '\0') return QV_FALSE;
    return copyPart(buf, buf_size, dot + 1, strlen(dot + 1));
}

qvBool qvIsUTFLang(const char *name)
{
    char charset[192];
    if (!qvGetLocaleCharset(name, charset, sizeof charset)) return QV_FALSE;
    qvDebug(80, "qvIsUTFLang", "charset = %s\n", charset);
    return qvStrNCaseCmp(charset, "utf", 3) == 0;
}

qvBool qvIsJapaneseLocale(const char *name)
{
    if (isEmpty(name)) return QV_FALSE;
    const char *canonical = qvGetCanonicalLocaleName(name);
    for (const char *japanese : {"ja_JP.eucJP", "ja_JP.SJIS", "ja_JP.utf8"}) {
        if (strcmp(name, japanese) == 0) return QV_TRUE;
        const char *japaneseCanonical = qvGetCanonicalLocaleName(japanese);
        if (canonical != nullptr && japaneseCanonical != nullptr &&
            strcmp(canonical, japaneseCanonical) == 0) {
            return QV_TRUE;
        }
    }
    return QV_FALSE;
}
