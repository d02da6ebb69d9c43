// Notes as people write or paste them, a few hundred characters each: prose in scripts of two
// bytes per letter, and a pasted e-mail whose punctuation and spaces are beyond ASCII.
#pragma once

#include <string_view>

namespace bench {

// French: ASCII words with accented letters of two bytes among them.
inline constexpr std::string_view ACCENTED_LATIN_PROSE =
    "Après la réunion de lundi, nous avons décidé de déplacer la livraison à la fin du mois. "
    "L'équipe de développement a terminé les écrans de réglage, mais la vérification des accès "
    "prend plus de temps que prévu. Hélène s'occupe des tests de régression ; François prépare "
    "la présentation pour le comité. Merci de relire le résumé avant jeudi et d'ajouter vos "
    "remarques éventuelles sur les priorités du trimestre.";

// Russian: every letter two bytes, words separated by ASCII spaces.
inline constexpr std::string_view CYRILLIC_PROSE =
    "После встречи в понедельник мы решили перенести выпуск на конец месяца. Команда разработки "
    "закончила экраны настроек, но проверка прав доступа занимает больше времени, чем "
    "ожидалось. Елена отвечает за регрессионные тесты, а Дмитрий готовит презентацию для "
    "комитета. Пожалуйста, прочитайте краткое изложение до четверга и добавьте свои замечания.";

// Arabic: every letter two bytes, words separated by ASCII spaces, Arabic punctuation.
inline constexpr std::string_view ARABIC_PROSE =
    "بعد اجتماع يوم الاثنين قررنا تأجيل الإصدار إلى نهاية الشهر. أنهى فريق التطوير شاشات "
    "الإعدادات، لكن التحقق من صلاحيات الوصول يستغرق وقتا أطول من المتوقع. تتولى سارة اختبارات "
    "الانحدار، ويعد خالد العرض التقديمي للجنة. يرجى قراءة الملخص قبل يوم الخميس وإضافة "
    "ملاحظاتكم حول أولويات الربع القادم.";

// An e-mail pasted from a mail client: CRLF line breaks and blank lines, curly quotes and
// apostrophes, em dashes, no-break spaces (U+00A0) before units and in a signature, check marks.
inline constexpr std::string_view PASTED_MIXED_PROSE =
    "Hi team,\r\n"
    "\r\n"
    "Quick update on the “Q3 dashboard” rollout — we’re nearly there, and here’s what’s "
    "left:\r\n"
    "\r\n"
    "✓ Cards load from the new cache in about 40\u00A0ms — down from 180\u00A0ms.\r\n"
    "✓ The “Missing” label shows for empty notes; it’s in today’s build.\r\n"
    "\r\n"
    "Still open — the export button doesn’t keep the filter, and “Refresh” sometimes runs "
    "twice. Dana’s looking at both.\r\n"
    "\r\n"
    "Thanks,\r\n"
    "Sam\u00A0Okafor\r\n";

}  // namespace bench
