{{%AUTOESCAPE context="HTML"}}<!DOCTYPE html>
<html lang="ko">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>{{TITLE}} - 선생님 페이지</title>
<link rel="stylesheet" href="/teacher/static/teacher.css">
<link rel="stylesheet" href="/teacher/static/print.css" media="print">
<script src="/teacher/static/teacher.js" defer></script>
</head>
<body>
<header class="top">
<a class="home" href="/teacher/classes">선생님 페이지</a>
{{#SIGNED_IN}}
<span class="who">{{TEACHER_NAME}} 선생님</span>
<form method="post" action="/teacher/logout" class="inline">
<input type="hidden" name="csrf" value="{{LOGOUT_TOKEN}}">
<button type="submit" class="plain">로그아웃</button>
</form>
{{/SIGNED_IN}}
</header>
<main>
{{>CONTENT}}
</main>
</body>
</html>
