{{%AUTOESCAPE context="HTML"}}<p class="crumbs"><a href="/teacher/classes">내 학급</a> &gt; <a href="/teacher/classes/{{CLASS_ID}}">{{CLASS_NAME}}</a> &gt; {{LOGIN_ID}}</p>
<h1>정말 지울까요?</h1>
<p class="error">{{LOGIN_ID}} 학생의 계정을 지우면 깬 단계와 놀이 시간 기록도 함께 지워지고 되돌릴 수 없습니다.</p>
<div class="actions">
<form method="post" action="/teacher/classes/{{CLASS_ID}}/pupils/{{USER_NO}}/remove">
<input type="hidden" name="csrf" value="{{REMOVE_TOKEN}}">
<input type="hidden" name="confirm" value="yes">
<button type="submit" class="danger">네, 지웁니다</button>
</form>
<a class="button" href="/teacher/classes/{{CLASS_ID}}/pupils/{{USER_NO}}">아니요, 그대로 둡니다</a>
</div>
