{{%AUTOESCAPE context="HTML"}}<h1>선생님 로그인</h1>
{{#HAS_ERROR}}<p class="error" role="alert">{{ERROR}}</p>{{/HAS_ERROR}}
<form method="post" action="/teacher/login" class="card-form">
<label>아이디 <input name="login_id" value="{{LOGIN_ID}}" autocomplete="username" autocapitalize="none" required></label>
<label>비밀번호 <input name="password" type="password" autocomplete="current-password" required></label>
<button type="submit">로그인</button>
</form>
