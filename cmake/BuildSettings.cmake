# Fixed settings of the build. Placeholders by default; set real values with -D at configure time.
# They are compiled into the platform library and never logged.
set(RINGLORE_FIREBASE_API_KEY "placeholder-api-key" CACHE STRING "Firebase Web API key")
set(RINGLORE_FIRESTORE_PROJECT_ID "ringlore" CACHE STRING "Firestore project id")
set(RINGLORE_GOOGLE_CLIENT_ID "placeholder.apps.googleusercontent.com" CACHE STRING "Google OAuth client id (desktop)")
set(RINGLORE_GOOGLE_CLIENT_SECRET "placeholder-client-secret" CACHE STRING "Google OAuth desktop client secret")
set(RINGLORE_AUTH_HOST "https://identitytoolkit.googleapis.com" CACHE STRING "Firebase Authentication base URL")
set(RINGLORE_TOKEN_HOST "https://securetoken.googleapis.com" CACHE STRING "Firebase token refresh base URL")
set(RINGLORE_FIRESTORE_HOST "https://firestore.googleapis.com" CACHE STRING "Cloud Firestore base URL")
set(RINGLORE_GOOGLE_AUTH_URL "https://accounts.google.com/o/oauth2/v2/auth" CACHE STRING "Google OAuth authorization endpoint")
set(RINGLORE_GOOGLE_TOKEN_URL "https://oauth2.googleapis.com/token" CACHE STRING "Google OAuth token endpoint")
